#include "editor/EditorScale.h"

#include "editor/Layout.h"

#include <algorithm>
#include <cmath>

namespace editorScale
{
namespace
{
// The value a float holds in memory. x87 arithmetic (the 32-bit Windows
// build) keeps a float computed in a register at a higher precision, and the
// value tested would not be the value the transform keeps.
float stored (float value)
{
    volatile float inMemory = value;
    return inMemory;
}

// units * factor ends at `pixels` or just before it, in the float arithmetic
// the renderer uses and in the double arithmetic JUCE's integer rectangles
// use when a host asks the scaled editor's bounds (which round outwards), so
// both see the window's size and no pixel more.
float fitted (int units, int pixels)
{
    auto factor = stored ((float) pixels / (float) units);
    while ((double) factor * units > pixels || factor * (float) units > (float) pixels)
        factor = stored (std::nextafter (factor, 0.0f));
    return factor;
}
} // namespace

float held (double scale)
{
    return std::isfinite (scale) && scale > 0.0 ? std::clamp ((float) scale, smallest, largest) : smallest;
}

juce::Point<int> windowSize (float scale)
{
    const auto s = (double) held (scale);
    return { (int) std::lround (layout::editorWidth * s), (int) std::lround (layout::editorHeight * s) };
}

juce::AffineTransform transform (float scale)
{
    const auto size = windowSize (scale);
    return juce::AffineTransform::scale (fitted (layout::editorWidth, size.x), fitted (layout::editorHeight, size.y));
}

juce::AffineTransform transform (float scale, juce::Point<int> position)
{
    const auto scaled = transform (scale);
    const auto start = position.toFloat().transformedBy (scaled);
    return scaled.translated (std::round (start.x) - start.x, std::round (start.y) - start.y);
}
} // namespace editorScale
