#pragma once

#include "host/lv2/Lv2Urids.h"

#include <lv2/ui/ui.h>

#include <memory>
#include <optional>

namespace selvane::lv2
{
class Lv2Instance;

// One LV2 UI instance: the editor in the host's X11 window, at a fixed size
// for its scale (the host's ui:scaleFactor, else the desktop's), run by the
// host's idle calls: the framework's messages (timers, repaints, input) are
// dispatched on the host's UI thread each time. It tells the host what the
// plug-in changed itself (the editor, a MIDI controller, MIDI learn), the
// only way an LV2 plug-in can: by writing the host's ports.
class Lv2Ui
{
public:
    // Nothing when the editor cannot be made.
    static std::unique_ptr<Lv2Ui> create (Lv2Instance& instance, void* parentWindow, LV2UI_Write_Function write,
                                          LV2UI_Controller controller, const LV2_Feature* const* features);
    ~Lv2Ui();

    // The window the host embeds.
    void* widget() const;

    void idle();
    void portEvent (uint32_t portIndex, uint32_t bytes, uint32_t format, const void* buffer);

    // The options interface: ui:scaleFactor, read and set.
    uint32_t getOptions (LV2_Options_Option* options);
    uint32_t setOptions (const LV2_Options_Option* options);

private:
    class Editor;
    struct Loop;

    Lv2Ui (const LV2_URID_Map* map);

    const Urids urids;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<Editor> editor;
    float reportedScale = 1.0f;  // what the options interface last answered
};
} // namespace selvane::lv2
