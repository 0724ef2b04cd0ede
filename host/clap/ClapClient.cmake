# Selvane.clap: our CLAP client (on our own declarations of the CLAP ABI in
# ClapAbi.h) around the plug-in's shared code: the C glue (ClapClient.cpp),
# the instance (ClapInstance.cpp) and its editor (ClapEditor.cpp). A CLAP plug-in
# is a shared library under the name hosts look for.
selvane_add_client_module(Selvane_CLAP "${SELVANE_NAME}" ${CMAKE_BINARY_DIR}/Selvane_artefacts/$<CONFIG>/CLAP
    ${CMAKE_CURRENT_LIST_DIR}/ClapClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClapInstance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClapEditor.cpp)
set_target_properties(Selvane_CLAP PROPERTIES PREFIX "" SUFFIX ".clap")
if(WIN32)
    target_sources(Selvane_CLAP PRIVATE ${SELVANE_GENERATED_DIR}/Selvane.rc)
    target_link_options(Selvane_CLAP PRIVATE -static -static-libgcc -static-libstdc++ -s)
endif()
