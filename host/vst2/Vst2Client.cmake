# Selvane.so / Selvane.dll: the VST 2.x plug-in. Our client (VstClient.cpp)
# includes the framework's adapter and takes the place of its translation unit.
selvane_use_own_client(juce_audio_plugin_client_VST juce_audio_plugin_client_VST2.cpp ${CMAKE_CURRENT_LIST_DIR}/VstClient.cpp)

# FST marks every opcode it has not named as deprecated and warns about itself.
target_compile_definitions(Selvane_VST PRIVATE FST_DONT_DEPRECATE_UNKNOWN=1)
target_compile_options(Selvane_VST PRIVATE -Wno-cpp)
# VST hosts name a plug-in after its file.
set_target_properties(Selvane_VST PROPERTIES PREFIX "")
if(WIN32)
    # A self-contained DLL carrying its version resource.
    target_sources(Selvane_VST PRIVATE ${SELVANE_GENERATED_DIR}/Selvane.rc ${PROJECT_SOURCE_DIR}/host/windows/Selvane.def)
    target_link_options(Selvane_VST PRIVATE -static -static-libgcc -static-libstdc++ -s)
endif()
