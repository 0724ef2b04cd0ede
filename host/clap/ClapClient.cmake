# Selvane.clap: our CLAP client (on our own declarations of the CLAP ABI in
# ClapAbi.h) around the plug-in's shared code: the C glue (ClapClient.cpp),
# the instance (ClapInstance.cpp) and its editor (ClapEditor.cpp). A CLAP plug-in
# is a shared library under the name hosts look for.
add_library(Selvane_CLAP MODULE
    ${CMAKE_CURRENT_LIST_DIR}/ClapClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClapInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClapEditor.cpp
    ${PROJECT_SOURCE_DIR}/plugin/PluginEntry.cpp)
selvane_use_plugin_code(Selvane_CLAP)
target_link_libraries(Selvane_CLAP PRIVATE juce::juce_recommended_config_flags)
set_target_properties(Selvane_CLAP PROPERTIES
    OUTPUT_NAME "${SELVANE_NAME}"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Selvane_artefacts/$<CONFIG>/CLAP
    # Only clap_entry is seen from outside: two JUCE plug-ins in one host
    # must not bind to each other's framework code.
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
if(WIN32)
    target_sources(Selvane_CLAP PRIVATE ${SELVANE_GENERATED_DIR}/Selvane.rc)
    target_link_options(Selvane_CLAP PRIVATE -static -static-libgcc -static-libstdc++ -s)
else()
    target_link_options(Selvane_CLAP PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endif()
