# The Standalone: JUCE's standalone window around the plug-in, in an
# application of ours that gives the editor the desktop's scale
# (StandaloneApp.cpp); JUCE's own application reads only the whole-number
# window scaling factor on Linux.
target_compile_definitions(Selvane_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(Selvane_Standalone PRIVATE ${CMAKE_CURRENT_LIST_DIR}/StandaloneApp.cpp)
