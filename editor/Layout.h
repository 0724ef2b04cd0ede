#pragma once

#include "dsp/ParameterTable.h"

#include <array>

// The editor's geometry: where each part of its window, the options page and
// the welcome page sits. The editor and its pages place their components
// here, the artwork generator draws each feature of the backgrounds under the
// control it belongs to, and the snapshot tool and the tests read the same
// boxes.
namespace layout
{
struct Box
{
    int x, y, width, height;

    constexpr int right() const noexcept { return x + width; }
    constexpr int bottom() const noexcept { return y + height; }
    constexpr float centreX() const noexcept { return (float) x + (float) width * 0.5f; }
    constexpr float centreY() const noexcept { return (float) y + (float) height * 0.5f; }
};

constexpr int editorWidth = 620;
constexpr int editorHeight = 305;

// A reel's picture: a filmstrip of square frames one under the other, the
// knob's travel from its lowest to its highest value.
struct Filmstrip
{
    static constexpr int frameSize = 70;
    static constexpr int numFrames = 127;
    static constexpr int height = frameSize * numFrames;
};

// The reels: the feedback knob on the left, the delay-time knob on the right.
constexpr Box feedbackKnob { 295, 124, Filmstrip::frameSize, Filmstrip::frameSize };
constexpr Box delayTimeKnob { 446, 124, Filmstrip::frameSize, Filmstrip::frameSize };
constexpr Box feedbackReadout { 307, 199, 47, 18 };
constexpr Box delayTimeReadout { 459, 199, 47, 18 };

// Either side of the delay read-out while a mode button is hovered.
constexpr Box rangeShortestLabel { 415, 199, 45, 18 };
constexpr Box rangeLongestLabel { 505, 199, 48, 18 };

// The four mode tabs (short, medium, long, sync) and, over them while MIDI
// learn is on, the mode's own control.
constexpr std::array<Box, selvane::numDelayModes> modeButtons { { { 569, 177, 53, 18 }, { 569, 197, 53, 18 }, { 569, 217, 53, 18 }, { 569, 237, 53, 18 } } };
constexpr Box modeControl { 566, 175, 54, 82 };

constexpr Box oscilloscope { 286, 224, 236, 83 };

// The five linear sliders down the left, top to bottom, and their read-outs.
constexpr Box balanceSlider { 48, 47, 142, 40 };
constexpr Box pingPongSlider { 48, 90, 142, 40 };
constexpr Box lowCutSlider { 48, 149, 142, 40 };
constexpr Box highCutSlider { 48, 193, 142, 40 };
constexpr Box dryWetSlider { 48, 251, 142, 40 };
constexpr Box balanceReadout { 154, 46, 37, 12 };
constexpr Box pingPongReadout { 154, 89, 37, 12 };
constexpr Box lowCutReadout { 148, 148, 41, 12 };
constexpr Box highCutReadout { 148, 192, 41, 12 };
constexpr Box dryWetReadout { 154, 250, 37, 12 };

// The output gain fader at the far left, its read-out above it. Its (hidden)
// text box takes the bottom 20 px.
constexpr Box gainSlider { 12, 71, 37, 196 };
constexpr Box gainReadout { 12, 59, 37, 12 };
constexpr int gainTextBoxWidth = 80, gainTextBoxHeight = 20;
// JUCE's skew: a fader position p (0 at the bottom) stands for
// minimum + range * p^(1/skew), so the loud end is spread out.
constexpr double gainFaderSkew = 3.0;

// Where a thumb's centre travels: a slider's box less JUCE's thumb indent at
// each end (LookAndFeel_V2::getSliderThumbRadius, 7 + 2 px), the fader's
// less its text box too. The printed scales end here.
constexpr int thumbIndent = 9;
constexpr int linearTravelStart = balanceSlider.x + thumbIndent;                                    // 57
constexpr int linearTravelEnd = balanceSlider.right() - thumbIndent;                                // 181
constexpr float linearThumbRow = (float) balanceSlider.height * 0.5f;                               // below a slider's top
constexpr float gainThumbColumn = gainSlider.centreX();                                             // 30.5
constexpr int gainTravelTop = gainSlider.y + thumbIndent;                                           // 80 (+10 dB)
constexpr int gainTravelBottom = gainSlider.bottom() - gainTextBoxHeight - thumbIndent;             // 238 (-90 dB)

// Hot spots and the gear.
constexpr Box welcomeHotSpot { 0, 0, 166, 30 };
constexpr Box backgroundHotSpot { 322, 74, 166, 32 };
constexpr Box gearButton { 593, 6, 18, 18 };

// The options page opens below the gear.
constexpr Box optionsPage { 300, 30, 320, 82 };

// The options page's parts, in the page's own coordinates, and the shade it
// casts over the editor around it.
namespace options
{
constexpr Box shade { -59, -31, 616, 221 };
constexpr Box learnButton { 11, 2, 68, 17 };
constexpr Box unlearnButton { 11, 25, 68, 17 };
constexpr Box channelCaption { 8, 43, 74, 24 };
constexpr Box channelSelector { 11, 62, 68, 16 };
// Each parameter's assignment, by parameter index.
constexpr std::array<Box, selvane::numParameters> assignments { {
    { 226, 17, 116, 24 },  // DelayTime
    { 226, -4, 102, 24 },  // DelayFeedback
    { 253, 59, 68, 24 },   // Mode
    { 94, -4, 114, 24 },   // Balance
    { 94, 17, 82, 24 },    // PingPong
    { 94, 59, 82, 24 },    // HighCut
    { 94, 38, 82, 24 },    // LowCut
    { 226, 38, 98, 24 },   // DryWet
    { 184, 59, 82, 24 },   // Gain
} };
} // namespace options

// The welcome page covers the whole window: a click anywhere closes it.
namespace welcome
{
constexpr Box panel { 200, 19, 220, 280 };
constexpr Box title { 221, 90, 176, 24 };
constexpr Box link { 225, 257, 169, 22 };
} // namespace welcome
} // namespace layout
