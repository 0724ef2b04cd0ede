#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor on a scaled display: any scale from 1 to 3 in any step, a host's
// or, where the host says none, the desktop's. Its window is 620 x 305 times
// the scale, rounded to whole device pixels, and the editor fills exactly
// that: at 1.25 a window of 775 x 381, not a 381.25th row half drawn.
namespace editorScale
{
constexpr float smallest = 1.0f;
constexpr float largest = 3.0f;

// A scale held to 1..3; anything that is no scale (0, negative, NaN) is 1.
float held (double scale);

// The editor's window at a scale, in device pixels.
juce::Point<int> windowSize (float scale);

// What the editor's 620 x 305 are drawn through at a scale: the scale on
// each axis, fitted so the editor ends exactly on its window's last pixel.
// Uniform at whole scales; elsewhere the two axes differ by less than half a
// pixel over the editor's height. Held to 1..3 like the scale.
juce::AffineTransform transform (float scale);

// The same for an editor placed at `position` in its parent's units: moved
// by less than a pixel so that it starts on a whole pixel, which a parent
// that counts the editor's place in the editor's own units does not give
// (JUCE's Standalone puts it 30 units below its window's top, 29.76 pixels
// at 1.75): drawn between pixels, every picture and letter would blur.
juce::AffineTransform transform (float scale, juce::Point<int> position);
} // namespace editorScale
