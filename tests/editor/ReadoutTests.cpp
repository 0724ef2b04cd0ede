/*
 * Checks the editor's text read-outs by feeding normalised values to each formatting function and
 * comparing exact strings: delay time per mode, each mode's range labels, and values typed with
 * units that must parse and then display as typed. The delay cases compute the seconds themselves
 * from each mode's range, and the typed cases go through the parameter parser first, so a change
 * in either the ranges or the formatting breaks them.
 */
#include "editor/Readouts.h"
#include "dsp/ParameterUnits.h"

#include <gtest/gtest.h>

struct DelayCase
{
    // 0 to 2 are the fixed-range modes and 3 shows notes, as the seconds formula in the test below
    // treats them.
    int mode;
    float p0;
    const char* text;
};

class DelayReadout : public ::testing::TestWithParam<DelayCase> {};

TEST_P (DelayReadout, ShowsMillisecondsSecondsOrTheNote)
{
    const auto c = GetParam();
    // Each fixed mode maps p0 linearly over its range: mode 0 with p0 0.5 gives 0.005 + 0.0475 =
    // 0.0525 s, shown as 52 ms; mode 2 with 0.123 gives 1.246 s, shown as 1.25 s. Mode 3 passes a
    // fixed 1 s, so its text depends on p0 alone.
    const float seconds = c.mode == 0 ? 0.005f + 0.095f * c.p0 : c.mode == 1 ? 0.1f + 0.9f * c.p0 : c.mode == 2 ? 1.0f + 2.0f * c.p0 : 1.0f;
    EXPECT_EQ (readouts::delayTime (c.mode, seconds, c.p0), c.text);
}

// In mode 3, p0 outside 0..1 clamps: 7 reads 2/1 and -2 reads 1/128, while 0.02 and 0.021 already
// land on different notes.
INSTANTIATE_TEST_SUITE_P (Examples, DelayReadout,
                          ::testing::Values (DelayCase { 0, 0.0f, "5 ms" }, DelayCase { 0, 0.5f, "52 ms" }, DelayCase { 0, 1.0f, "100 ms" },
                                             DelayCase { 1, 0.5f, "0.55 s" }, DelayCase { 2, 0.123f, "1.25 s" },
                                             DelayCase { 3, 0.5f, "1/8" }, DelayCase { 3, 0.02f, "1/128" },
                                             DelayCase { 3, 0.021f, "1/128d" }, DelayCase { 3, 1.0f, "2/1" },
                                             DelayCase { 3, 7.0f, "2/1" }, DelayCase { 3, -2.0f, "1/128" }));

struct TextCase
{
    // Any formatter taking a normalised value, so one suite covers all of them.
    juce::String (*format) (float);
    float p;
    const char* text;
};

class ValueReadout : public ::testing::TestWithParam<TextCase> {};

TEST_P (ValueReadout, MatchesTheListedExamples)
{
    EXPECT_EQ (GetParam().format (GetParam().p), GetParam().text);
}

// High cut switches from kHz to Hz below 1 kHz: 0.9 still reads 1.0 kHz and 0.905 reads 998 Hz.
// Gain runs from -90 to 10 dB with 0 dB at 0.895, and feedback reaches 110% at 1.
INSTANTIATE_TEST_SUITE_P (
    Examples, ValueReadout,
    ::testing::Values (TextCase { readouts::highCut, 0.0f, "20.0 kHz" }, TextCase { readouts::highCut, 0.5f, "5.0 kHz" },
                       TextCase { readouts::highCut, 0.9f, "1.0 kHz" }, TextCase { readouts::highCut, 0.905f, "998 Hz" },
                       TextCase { readouts::highCut, 1.0f, "500 Hz" }, TextCase { readouts::lowCut, 0.0f, "0 Hz" },
                       TextCase { readouts::lowCut, 0.04f, "20 Hz" }, TextCase { readouts::lowCut, 1.0f, "500 Hz" },
                       TextCase { readouts::gain, 0.0f, "-90 dB" }, TextCase { readouts::gain, 0.895f, "0 dB" },
                       TextCase { readouts::gain, 1.0f, "10 dB" }, TextCase { readouts::feedback, 1.0f, "110 %" },
                       TextCase { readouts::feedback, 0.5f, "55 %" }, TextCase { readouts::percent, 0.5f, "50 %" },
                       TextCase { readouts::percent, 0.0f, "0 %" }));

// Shown beside the delay read-out while a mode button is hovered.
TEST (ModeRangeReadout, NamesEachModesShortestAndLongestDelay)
{
    // Indexed by mode, shortest then longest; they match the ends of the ranges used by the delay
    // cases above.
    const std::pair<const char*, const char*> expected[] = { { "5 ms", "100 ms" }, { "0.1 s", "1 s" }, { "1 s", "3 s" }, { "1/128", "2/1" } };
    for (int mode = 0; mode < 4; ++mode)
    {
        const auto texts = readouts::modeRangeTexts (mode);
        EXPECT_EQ (texts.shortest, expected[mode].first) << "mode " << mode;
        EXPECT_EQ (texts.longest, expected[mode].second) << "mode " << mode;
    }
}

// A value written with its unit reads back in the editor as written.
struct WrittenCase
{
    int parameter;
    const char* text;
    int mode;
    const char* readout;
};

class WrittenValueReadout : public ::testing::TestWithParam<WrittenCase>
{
};

TEST_P (WrittenValueReadout, ReadsAsWritten)
{
    const auto c = GetParam();
    // Parses as the editor would in the case's current mode; the error must be empty before the
    // normalised value means anything.
    const auto value = selvane::parseParameterValue (c.parameter, c.text, c.mode);
    ASSERT_EQ (value.error, "") << c.text;
    const float x = value.normalised;
    // A unit that belongs to another mode makes the parser name that mode first, and the read-out
    // must then use it: 40ms typed in mode 3 reads 40 ms, not a note.
    const int mode = value.modeFirst ? *selvane::delayModeFor (*value.modeFirst) : c.mode;
    juce::String text;
    switch (c.parameter)
    {
        case selvane::kDelayTime:
            // Sync mode passes a fixed 1 s, as the delay cases do; fixed modes turn x back into
            // seconds through that mode's range.
            text = readouts::delayTime (mode, mode == selvane::modeSync ? 1.0f : selvane::fixedModeSeconds (x, selvane::fixedModeRanges[(size_t) mode]), x);
            break;
        case selvane::kDelayFeedback: text = readouts::feedback (x); break;
        case selvane::kGain:          text = readouts::gain (x); break;
        case selvane::kHighCut:       text = readouts::highCut (x); break;
        // Ping-pong, balance and dry/wet all read as plain percent.
        default:                      text = readouts::percent (x); break;
    }
    EXPECT_EQ (text, c.readout) << c.text;
}

// (The low cut's read-out shows the panel's printed 0..500 Hz scale, not the
// corner: "LowCut=120Hz" sets the corner at 120 Hz, checked in the engine's tests.)
INSTANTIATE_TEST_SUITE_P (
    Units, WrittenValueReadout,
    ::testing::Values (WrittenCase { selvane::kHighCut, "5kHz", 1, "5.0 kHz" }, WrittenCase { selvane::kHighCut, "800Hz", 1, "800 Hz" },
                       WrittenCase { selvane::kDelayFeedback, "60%", 1, "60 %" }, WrittenCase { selvane::kGain, "-6dB", 1, "-6 dB" },
                       WrittenCase { selvane::kGain, "3dB", 1, "3 dB" }, WrittenCase { selvane::kPingPong, "100%", 1, "100 %" },
                       WrittenCase { selvane::kBalance, "25%", 1, "25 %" }, WrittenCase { selvane::kDryWet, "30%", 1, "30 %" },
                       WrittenCase { selvane::kDelayTime, "80ms", 0, "80 ms" }, WrittenCase { selvane::kDelayTime, "375ms", 1, "0.38 s" },
                       WrittenCase { selvane::kDelayTime, "1.2s", 2, "1.20 s" }, WrittenCase { selvane::kDelayTime, "1/8d", 1, "1/8d" },
                       WrittenCase { selvane::kDelayTime, "1/16t", 0, "1/16t" }, WrittenCase { selvane::kDelayTime, "2s", 1, "2.00 s" },
                       WrittenCase { selvane::kDelayTime, "40ms", 3, "40 ms" }));
