// The framework's X11 declarations, for its XSettings reader.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/DesktopScale.h"

#include "editor/EditorScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace desktop
{
using editorScale::held;

float scale()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework gives a plug-in's displays the scale 1 whatever the
    // desktop says; its XSettings reader says what the desktop says.
    if (auto* windowSystem = juce::XWindowSystem::getInstance())
    {
        if (auto* settings = windowSystem->getXSettings())
        {
            settings->update();
            const auto dpi = settings->getSetting ("Xft/DPI");
            if (dpi.isValid() && dpi.integerValue > 0)
                return held (dpi.integerValue / 1024.0 / 96.0);
            const auto factor = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
            if (factor.isValid() && factor.integerValue > 0)
                return held (factor.integerValue);
        }
    }
    return editorScale::smallest;
   #else
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return held (display->scale);
    return editorScale::smallest;
   #endif
}
} // namespace desktop
