/*
 * Pins the parameter table and the laws that turn a normalised value into a delay mode, a sync
 * note index, a delay in samples, filter corners and their one-pole coefficients, an output gain,
 * and loop and balance targets. Each test feeds range ends, points just past rounding edges and
 * values far outside 0..1, and compares them with exact or near results. A changed law or clamp
 * therefore shows up here. The tests share no state.
 */
#include "dsp/ParameterTable.h"
#include "dsp/TempoNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace selvane;

// Index i of both arrays is the parameter index hosts see, so reordering the table fails here.
// Both arrays are read up to numParameters and must hold that many entries.
TEST (ParameterTable, NamesAndDefaultsInHostOrder)
{
    const char* names[] = { "DelayTime", "DelayFeedback", "Mode", "Balance", "PingPong", "HighCut", "LowCut", "DryWet", "Gain" };
    const float defaults[] = { 0.0f, 0.5f, 0.33f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.9f };
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_STREQ (parameterTable[(size_t) i].name, names[i]);
        EXPECT_EQ (parameterTable[(size_t) i].defaultValue, defaults[i]);
        EXPECT_LE (std::string (names[i]).size(), 13u);
    }
}

struct ModeCase
{
    float x;
    // Empty where delayModeFor refuses the value instead of clamping it.
    std::optional<int> mode;
};

class ModeThresholds : public ::testing::TestWithParam<ModeCase> {};

TEST_P (ModeThresholds, NearestOfThreeTimesXPicksTheMode)
{
    EXPECT_EQ (delayModeFor (GetParam().x), GetParam().mode) << "x = " << GetParam().x;
}

INSTANTIATE_TEST_SUITE_P (
    Edges, ModeThresholds,
    ::testing::Values (ModeCase { 0.0f, 0 }, ModeCase { 0.16f, 0 }, ModeCase { 1.0f / 6.0f + 1e-6f, 1 },
                       ModeCase { 0.33f, 1 }, ModeCase { 0.49f, 1 }, ModeCase { 0.5f, 2 }, ModeCase { 0.8f, 2 },
                       ModeCase { 5.0f / 6.0f + 1e-6f, 3 }, ModeCase { 1.0f, 3 }, ModeCase { -0.1f, 0 },
                       ModeCase { 1.2f, std::nullopt }, ModeCase { -1.0e9f, std::nullopt },
                       ModeCase { 1.0e30f, std::nullopt }, ModeCase { std::numeric_limits<float>::max(), std::nullopt }));

// Worked values: 24 × 0.625 = 15, the quarter note, and 24 × 0.02 = 0.48 rounds to 0 while 24 ×
// 0.021 = 0.504 rounds to 1. Unlike the mode, inputs out of range clamp to 0 or 24.
TEST (ParameterTable, SyncNoteIndexIsNearestToTwentyFourXAndStaysInTheTable)
{
    EXPECT_EQ (syncNoteIndexFor (0.625f), 15);
    EXPECT_STREQ (tempoNoteNames[15], "1/4");
    EXPECT_EQ (syncNoteIndexFor (0.0f), 0);
    EXPECT_EQ (syncNoteIndexFor (0.02f), 0);
    EXPECT_EQ (syncNoteIndexFor (0.021f), 1);
    EXPECT_EQ (syncNoteIndexFor (1.0f), 24);
    EXPECT_EQ (syncNoteIndexFor (7.0f), 24);
    EXPECT_EQ (syncNoteIndexFor (-3.0f), 0);
    EXPECT_EQ (syncNoteIndexFor (1.0e30f), 24);
}

// Medium's midpoint is 0.55 s and long's midpoint is 2 s. Long's top is 3 s, and 3 × 192000 =
// 576000; short's bottom is 5 ms, and 0.005 × 48000 = 240.
TEST (ParameterTable, FixedModeDelayInSamples)
{
    EXPECT_FLOAT_EQ (fixedModeDelaySamples (0.5f, fixedModeRanges[1], 44100.0f), 0.55f * 44100.0f);
    EXPECT_FLOAT_EQ (fixedModeDelaySamples (0.5f, fixedModeRanges[2], 44100.0f), 2.0f * 44100.0f);
    EXPECT_FLOAT_EQ (fixedModeDelaySamples (1.0f, fixedModeRanges[2], 192000.0f), 576000.0f);
    EXPECT_FLOAT_EQ (fixedModeDelaySamples (0.0f, fixedModeRanges[0], 48000.0f), 240.0f);
}

struct CoefficientCase
{
    const char* what;
    float cornerHz, sampleRate, coefficient;
};

class OnePoleCoefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P (OnePoleCoefficients, MatchTheCornerFrequency)
{
    const auto& c = GetParam();
    EXPECT_NEAR (onePoleCoefficientFor (c.cornerHz, c.sampleRate), c.coefficient, 0.000005) << c.what;
}

// HighCut 0 is 20 kHz, which at 16 kHz lies above half the rate, so this case expects the
// coefficient of the clamped ratio.
INSTANTIATE_TEST_SUITE_P (
    Corners, OnePoleCoefficients,
    ::testing::Values (CoefficientCase { "HighCut 0 at 44.1 kHz", highCutFrequencyFor (0.0f), 44100.0f, 0.05787f },
                       CoefficientCase { "HighCut 0 at 16 kHz (ratio clamped)", highCutFrequencyFor (0.0f), 16000.0f, 0.001867f },
                       CoefficientCase { "LowCut 0 at 44.1 kHz", lowCutFrequencyFor (0.0f), 44100.0f, 0.997155f },
                       CoefficientCase { "LowCut 1 at 44.1 kHz", lowCutFrequencyFor (1.0f), 44100.0f, 0.931240f }));

TEST (ParameterTable, FilterCornersSpanTheirRanges)
{
    EXPECT_FLOAT_EQ (highCutFrequencyFor (0.0f), 20000.0f);
    EXPECT_FLOAT_EQ (highCutFrequencyFor (1.0f), 500.0f);
    EXPECT_FLOAT_EQ (lowCutFrequencyFor (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (lowCutFrequencyFor (1.0f), 500.0f);
}

// The law is linear in decibels, 100 dB per unit, with 0.9 at 0 dB. So 1.0 is +10 dB (3.1623) and
// 0 is −90 dB (3.162e-5).
TEST (ParameterTable, OutputGainIsDecibelsFromMinus90ToPlus10)
{
    EXPECT_EQ (outputGainFor (0.9f), 1.0f);
    EXPECT_NEAR (outputGainFor (1.0f), 3.1623f, 0.0001);
    EXPECT_NEAR (outputGainFor (0.0f), 3.162e-5f, 1.0e-8);
    EXPECT_EQ (outputGainFor (-0.1f), 0.0f);  // -100 dB and below is silence
    EXPECT_EQ (outputGainFor (-5.0f), 0.0f);
    EXPECT_EQ (outputGainFor (10.0f), std::numeric_limits<float>::max());  // +910 dB: as loud as a float gets
}

// loopGainFor scales by 1.1 and clamps to ±1e6. balanceTargetFor passes in-range values through
// and clamps the same way.
TEST (ParameterTable, TargetsFarOutsideTheRangeStayFinite)
{
    EXPECT_EQ (loopGainFor (3.0e38f), 1.0e6f);
    EXPECT_EQ (loopGainFor (-3.0e38f), -1.0e6f);
    EXPECT_FLOAT_EQ (loopGainFor (2.0f), 2.2f);  // merely out of range: as the law says
    EXPECT_EQ (balanceTargetFor (-std::numeric_limits<float>::max()), -1.0e6f);
    EXPECT_EQ (balanceTargetFor (0.3f), 0.3f);
}

// Follows the square root of the controller over 127: 64 gives √(64/127) ≈ 0.7099.
TEST (ParameterTable, ControllerDrivenGainFollowsTheSquareRootLaw)
{
    EXPECT_EQ (gainParameterForController (127), 1.0f);
    EXPECT_NEAR (gainParameterForController (64), 0.7099f, 0.0001);
    EXPECT_EQ (gainParameterForController (0), 0.0f);
    EXPECT_EQ (loopGainFor (1.0f), 1.1f);
}
