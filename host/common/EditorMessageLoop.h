#pragma once

// The framework's Linux message loop needs its X11 declarations: include this
// before any of the framework's headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#if JUCE_LINUX || JUCE_BSD
namespace selvane::client
{
// The framework's messages (timers, repaints, input) run on a host's own UI
// thread while one of these lives: the framework's message thread stops, and
// dispatch(), called on the host's thread whenever the host lets the plug-in
// run (a CLAP timer or file descriptor, an LV2 idle call), runs what is
// pending. Linux only.
class EditorMessageLoop
{
public:
    void dispatch() { loop->processPendingEvents(); }

private:
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};
} // namespace selvane::client
#endif

namespace selvane::client
{
// The framework's own message thread, shared by every instance in the
// process, for as long as one of these lives: it runs the framework's
// messages while no host thread does (no editor open, or a host that lends
// none). Elsewhere the host's own message loop runs them, and this holds
// nothing.
class FrameworkMessageThread
{
   #if JUCE_LINUX || JUCE_BSD
private:
    juce::SharedResourcePointer<juce::MessageThread> thread;
   #endif
};
} // namespace selvane::client

