# Selvane.vst3: our VST3 client (Vst3Client.cpp) takes the place of the
# framework's translation unit and builds its adapter from mended copies
# (patches/; docs/patches.md says what each mend does and why).
selvane_patched_copy(${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3Common.h.patch
    ${SELVANE_GENERATED_DIR}/juce_vst3_client/juce_VST3Common.h)
selvane_patched_copy(${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper.cpp.patch
    ${SELVANE_GENERATED_DIR}/juce_vst3_client/juce_VST3_Wrapper.cpp)

selvane_use_own_client(juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp ${CMAKE_CURRENT_LIST_DIR}/Vst3Client.cpp)

if(WIN32)
    # A self-contained DLL carrying its version resource.
    target_sources(Selvane_VST3 PRIVATE ${SELVANE_GENERATED_DIR}/Selvane.rc)
    target_link_options(Selvane_VST3 PRIVATE -static -static-libgcc -static-libstdc++ -s)
    # The VST3 entry points are __stdcall, which 32-bit MinGW exports as
    # GetPluginFactory@0: hosts look them up by their plain names.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(Selvane_VST3 PRIVATE -Wl,--kill-at)
    endif()
endif()
