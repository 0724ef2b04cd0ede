# Our AAX layer: the description callback and the ACF entry points, on
# interfaces of our own (the vendor SDK is not part of this build).
add_library(selvane_aax STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AaxDescription.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AaxEffect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AcfExports.cpp
    ${PROJECT_SOURCE_DIR}/plugin/PluginEntry.cpp)
selvane_use_plugin_code(selvane_aax)
