#pragma once

// The scale the desktop asks of windows, for an editor whose host says none:
// on Linux the XSettings a desktop publishes (Xft/DPI, in 1024ths of a dot
// per inch over 96, which carries fractional scales such as 1.25 or 1.5;
// else Gdk/WindowScalingFactor), elsewhere the main display's scale. Held
// to the editor's 1..3.
namespace desktop
{
float scale();
} // namespace desktop
