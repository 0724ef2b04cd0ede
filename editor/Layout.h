#pragma once

#include "dsp/ParameterTable.h"

#include <array>
#include <cstdint>
#include <optional>

// The editor's geometry and looks: where each part of its window, the
// options page and the welcome page sits, and how each parameter's control
// and read-out is drawn. The editor and its pages build and place their
// components from here, the artwork generator draws each feature of the
// backgrounds under the control it belongs to, and the snapshot tool and the
// tests read the same boxes.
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

// A label of the window: its component name, box, the text it shows until
// the first refresh, font height and colours (ARGB; 0: none given).
struct LabelLayout
{
    const char* name;
    Box box;
    const char* initialText;
    float fontHeight;
    std::uint32_t textColour;
    std::uint32_t backgroundColour = 0;
    std::uint32_t outlineColour = 0;
};

// Either side of the delay read-out while a mode button is hovered.
constexpr LabelLayout rangeShortestLabel { "labelTmin", { 415, 199, 45, 18 }, "1/128", 13.0f, 0xffffffff, 0, 0xffe20036 };
constexpr LabelLayout rangeLongestLabel { "labelTmax", { 505, 199, 48, 18 }, "100 ms", 13.0f, 0xffffffff, 0, 0xffe20036 };

// The four mode tabs (short, medium, long, sync).
constexpr std::array<Box, selvane::numDelayModes> modeButtons { { { 569, 177, 53, 18 }, { 569, 197, 53, 18 }, { 569, 217, 53, 18 }, { 569, 237, 53, 18 } } };

constexpr Box oscilloscope { 286, 224, 236, 83 };

// How a parameter's control is drawn: the slider's shape, and which of the
// editor's looks draws it (standard: the editor's own, which draws a rotary
// control as nothing but its learn highlight).
enum class SliderShape
{
    rotary,
    horizontal,
    vertical
};
enum class Look
{
    standard,
    timeReel,
    feedbackReel,
    transparent
};

// Where a control lies among the editor's children: the reels under
// everything else, the panel's sliders over their read-outs and the hot spots.
enum class Depth
{
    underneath,
    onTop
};

// A slider's text box (width 0: none). The gain fader's takes the bottom
// 20 px and, its text transparent, only shortens the travel.
struct TextBox
{
    int width = 0, height = 0;
    std::uint32_t textColour = 0xffffffff;
};
constexpr int gainTextBoxWidth = 80, gainTextBoxHeight = 20;

// JUCE's skew: a fader position p (0 at the bottom) stands for
// minimum + range * p^(1/skew), so the loud end is spread out.
constexpr double gainFaderSkew = 3.0;

// A parameter's control and its read-out (none for "Mode", whose control
// lies over the mode tabs and shows only while MIDI learn is on).
struct ParameterControlLayout
{
    Box box;
    SliderShape shape;
    std::uint32_t trackColour;
    Look look;
    Depth depth;
    std::optional<LabelLayout> readout;
    bool readoutFollowsPointer = false;  // shown only while the pointer is on the control
    bool shownOnlyWhileLearning = false;
    TextBox textBox {};
    double skew = 1.0;
};

// A linear control's read-out takes its track's colour.
namespace colour
{
constexpr std::uint32_t green = 0xff00ff7c, yellow = 0xfffff200, magenta = 0xffff00a1, cyan = 0xff00fff5;
constexpr std::uint32_t translucentMagenta = 0xdcff00a1;
} // namespace colour

// By parameter index. The reels: the feedback knob on the left, the
// delay-time knob on the right, their read-outs on tags below them. The five
// linear sliders down the left, their read-outs over their right ends; the
// output gain fader at the far left, its read-out above it.
constexpr std::array<ParameterControlLayout, selvane::numParameters> parameterControls { {
    // DelayTime
    { { 446, 124, 70, 70 }, SliderShape::rotary, colour::green, Look::timeReel, Depth::underneath,
      LabelLayout { "labelDelayTime", { 459, 199, 47, 18 }, "100 ms", 13.0f, 0xffffffff, 0xffe20036 } },
    // DelayFeedback
    { { 295, 124, 70, 70 }, SliderShape::rotary, colour::green, Look::feedbackReel, Depth::underneath,
      LabelLayout { "labelDelayFeedback", { 307, 199, 47, 18 }, "100 %", 13.0f, 0xffffffff, 0xff124250 } },
    // Mode
    { { 566, 175, 54, 82 }, SliderShape::rotary, colour::green, Look::standard, Depth::onTop, std::nullopt, false, true },
    // Balance
    { { 48, 47, 142, 40 }, SliderShape::horizontal, colour::yellow, Look::standard, Depth::onTop,
      LabelLayout { "labelBalance", { 154, 46, 37, 12 }, "100 %", 12.0f, colour::yellow }, true },
    // PingPong
    { { 48, 90, 142, 40 }, SliderShape::horizontal, colour::yellow, Look::standard, Depth::onTop,
      LabelLayout { "labelPingPong", { 154, 89, 37, 12 }, "100 %", 12.0f, colour::yellow }, true },
    // HighCut
    { { 48, 193, 142, 40 }, SliderShape::horizontal, colour::magenta, Look::standard, Depth::onTop,
      LabelLayout { "labelHighCut", { 148, 192, 41, 12 }, "20.0 kHz", 12.0f, colour::translucentMagenta }, true },
    // LowCut
    { { 48, 149, 142, 40 }, SliderShape::horizontal, colour::magenta, Look::standard, Depth::onTop,
      LabelLayout { "labelLowCut", { 148, 148, 41, 12 }, "500 Hz", 12.0f, colour::translucentMagenta }, true },
    // DryWet
    { { 48, 251, 142, 40 }, SliderShape::horizontal, colour::green, Look::transparent, Depth::onTop,
      LabelLayout { "labelOutput", { 154, 250, 37, 12 }, "100 %", 12.0f, colour::green }, true },
    // Gain: its read-out's name repeats "labelBalance"
    { { 12, 71, 37, 196 }, SliderShape::vertical, colour::cyan, Look::transparent, Depth::onTop,
      LabelLayout { "labelBalance", { 12, 59, 37, 12 }, "-90 dB", 12.0f, colour::cyan }, true, false,
      TextBox { gainTextBoxWidth, gainTextBoxHeight, 0x0000fff5 }, gainFaderSkew },
} };

constexpr const ParameterControlLayout& control (int parameterIndex) { return parameterControls[(size_t) parameterIndex]; }
constexpr Box controlBox (int parameterIndex) { return control (parameterIndex).box; }
constexpr Box readoutBox (int parameterIndex) { return control (parameterIndex).readout.value().box; }  // not "Mode"

// The parameters from the reels down the panel, the mode's control last:
// the order their controls and read-outs are stacked in (a later one lies
// over an earlier one).
constexpr std::array<int, selvane::numParameters> panelOrder { selvane::kDelayTime, selvane::kDelayFeedback, selvane::kBalance,
                                                               selvane::kPingPong,  selvane::kLowCut,        selvane::kHighCut,
                                                               selvane::kDryWet,    selvane::kGain,          selvane::kMode };

// While MIDI learn is on, the first of these controls under the pointer is
// the one a controller will be assigned to.
constexpr std::array<int, selvane::numParameters> learnTargetOrder { selvane::kHighCut, selvane::kDelayTime, selvane::kDelayFeedback,
                                                                     selvane::kPingPong, selvane::kLowCut,   selvane::kDryWet,
                                                                     selvane::kBalance,  selvane::kGain,     selvane::kMode };

// True when `order` names every parameter once.
constexpr bool namesEveryParameterOnce (const std::array<int, selvane::numParameters>& order)
{
    std::array<bool, selvane::numParameters> named {};
    for (int index : order)
    {
        if (! selvane::isParameterIndex (index) || named[(size_t) index])
            return false;
        named[(size_t) index] = true;
    }
    return true;
}
static_assert (namesEveryParameterOnce (panelOrder) && namesEveryParameterOnce (learnTargetOrder));

// Where a thumb's centre travels: a slider's box less JUCE's thumb indent at
// each end (LookAndFeel_V2::getSliderThumbRadius, 7 + 2 px), the fader's
// less its text box too. The printed scales end here. The five linear
// sliders share their left end and width.
constexpr int thumbIndent = 9;
constexpr int linearTravelStart = controlBox (selvane::kBalance).x + thumbIndent;                   // 57
constexpr int linearTravelEnd = controlBox (selvane::kBalance).right() - thumbIndent;               // 181
constexpr float linearThumbRow = (float) controlBox (selvane::kBalance).height * 0.5f;              // below a slider's top
constexpr float gainThumbColumn = controlBox (selvane::kGain).centreX();                            // 30.5
constexpr int gainTravelTop = controlBox (selvane::kGain).y + thumbIndent;                          // 80 (+10 dB)
constexpr int gainTravelBottom = controlBox (selvane::kGain).bottom() - gainTextBoxHeight - thumbIndent;  // 238 (-90 dB)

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
// Each parameter's assignment: its label's component name (the two cuts'
// after the filters they drive, as their controls) and box, by parameter index.
struct Assignment
{
    const char* name;
    Box box;
};
constexpr std::array<Assignment, selvane::numParameters> assignments { {
    { "labelDelayTime", { 226, 17, 116, 24 } },
    { "labelDelayFeedback", { 226, -4, 102, 24 } },
    { "labelMode", { 253, 59, 68, 24 } },
    { "labelBalance", { 94, -4, 114, 24 } },
    { "labelPingPong", { 94, 17, 82, 24 } },
    { "labelLowPass", { 94, 59, 82, 24 } },   // HighCut
    { "labelHighPass", { 94, 38, 82, 24 } },  // LowCut
    { "labelDryWet", { 226, 38, 98, 24 } },
    { "labelGain", { 184, 59, 82, 24 } },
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
