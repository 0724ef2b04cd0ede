#pragma once

// Included by the patched copy of JUCE's VST3 adapter
// (host/vst3/patches/juce_VST3_Wrapper.cpp.patch): the scale an editor opens
// at while the host has given no content scale, the desktop's (the framework
// would open it at 1 on Linux whatever the desktop says). Defined in
// Vst3Client.cpp.
namespace selvane::vst3
{
float desktopScale();
} // namespace selvane::vst3
