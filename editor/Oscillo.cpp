/*
 * Draws a two-channel scope as one-pixel bars from the centre line, left then right, reading
 * shared atomic sample arrays that the owner passes in. The owner updates numSamples before each
 * repaint. sampleIndexForColumn spreads the valid samples across the width.
 */
#include "editor/Oscillo.h"

#include <cmath>

const juce::Colour Oscillo::leftColour (0xff3e6484);
const juce::Colour Oscillo::rightColour (0xffe10035);

Oscillo::Oscillo (const ScopeBuffers* buffersIn, int numSamplesIn) : numSamples (numSamplesIn), buffers (buffersIn)
{
    // The component is not opaque, so the panel behind shows between the bars.
    setOpaque (false);
}

// Column x shows sample round((valid - 2) * x / width). With fewer than two
// valid samples there is nothing to show; the index never leaves the buffer.
int Oscillo::sampleIndexForColumn (int x, int width, int numValid)
{
    if (numValid < 2 || width <= 0)
        return -1;
    // The sample count is capped at the buffer length. For example, with 100 valid samples and
    // width 200, column 100 gives c = 98*100/200 = 49, so index 49.
    const float c = (float) (juce::jmin (numValid, bufferLength) - 2) * (float) x / (float) width;
    // The value is rounded half away from zero, and jlimit then keeps the index inside the buffer.
    const int index = (int) (c >= 0.0f ? std::floor (c + 0.5f) : std::ceil (c - 0.5f));
    return juce::jlimit (0, bufferLength - 1, index);
}

void Oscillo::paint (juce::Graphics& g)
{
    // A null buffer pointer draws nothing.
    if (buffers == nullptr)
        return;

    g.setColour (leftColour);
    drawTrace (g, (*buffers)[0]);
    g.setColour (rightColour);
    drawTrace (g, (*buffers)[1]);
}

void Oscillo::drawTrace (juce::Graphics& g, const std::array<std::atomic<float>, bufferLength>& samples) const
{
    const int w = getWidth();
    const float mid = (float) getHeight() * 0.5f;
    const int valid = numSamples;

    // Column 0 is skipped. An index of -1 means too few samples or zero width, and it ends the
    // whole trace.
    for (int x = 1; x < w; ++x)
    {
        const int index = sampleIndexForColumn (x, w, valid);
        if (index < 0)
            return;

        float v = samples[(size_t) index].load (std::memory_order_relaxed);
        // The edges fade in and out. Column 5 shows half the value. On the right edge, column w-1
        // shows an eighth of it and column w-7 shows 7/8 of it.
        if (x < 10)
            v = ((float) x / 10.0f) * v;
        else if (x > w - 8)
            v = (float) (w - x) * 0.125f * v;

        const float y = mid - v * mid;
        // Positive values fill upward from the middle and non-positive values fill downward, so
        // zero draws nothing.
        if (v > 0.0f && y < mid)
            g.fillRect (juce::Rectangle<float> ((float) x, y, 1.0f, mid - y));
        else if (v <= 0.0f && y > mid)
            g.fillRect (juce::Rectangle<float> ((float) x, mid, 1.0f, y - mid));
    }
}
