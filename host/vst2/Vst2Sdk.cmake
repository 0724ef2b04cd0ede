# The VST 2.x interface comes from the free ABI header of fst-dev, from a
# mended copy (patches/fst.h.patch; docs/patches.md says why) that the
# plug-in and the test hosts build against. Included before the plug-in is
# declared, so that JUCE builds its VST 2.x format on this copy.
set(SELVANE_FST_INCLUDE_DIR /usr/include CACHE PATH "Folder holding pluginterfaces/vst2.x/aeffect.h")
set(SELVANE_VST2_SDK_DIR ${SELVANE_GENERATED_DIR}/fst)
selvane_patched_copy(${SELVANE_FST_INCLUDE_DIR}/pluginterfaces/vst2.x/fst.h ${CMAKE_CURRENT_LIST_DIR}/patches/fst.h.patch
    ${SELVANE_VST2_SDK_DIR}/pluginterfaces/vst2.x/fst.h)
foreach(header aeffect.h aeffectx.h)
    configure_file(${SELVANE_FST_INCLUDE_DIR}/pluginterfaces/vst2.x/${header}
                   ${SELVANE_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header} COPYONLY)
endforeach()
juce_set_vst2_sdk_path(${SELVANE_VST2_SDK_DIR})
