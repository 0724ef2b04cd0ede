/*
 * Tests the echo delay line's stereo, one-lane stereo and mono paths by feeding it impulses,
 * silence, loud input and random blocks, then checking where echoes land, their heights, the
 * clamps, the smoothing rates and the output bounds. Most tests set controls, call settle so the
 * delay and controls reach their targets, and then send a unit impulse through runImpulse.
 * peaksAbove then lists the samples whose size beats a threshold. Without settling, echoes would
 * fall at gliding positions and with unsettled heights.
 */
#include "dsp/EchoDelayLine.h"
#include "dsp/Smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Runs silence through the line until its delay has glided onto its target
// and the other controls have come to rest.
void settle (EchoDelayLine& line, bool mono = false)
{
    std::vector<float> silence (16384, 0.0f), out (16384);
    // Exact equality can be reached because the glide closes a tiny enough gap in one step, as the
    // Smoothing test shows. The 400-block cap, about 6.5 million samples, keeps a line that never
    // arrives from spinning forever.
    for (int i = 0; i < 400 && line.getCurrentDelay() != (double) line.getTargetDelay(); ++i)
    {
        // The loop settles through the same path that the test will later measure.
        if (mono)
            line.processMono (silence.data(), out.data(), 16384);
        else
            line.processStereo (silence.data(), silence.data(), out.data(), out.data() + 0, 16384);
    }
    // a few thousand more samples for the 200-sample smoothers
    for (int i = 0; i < 2; ++i)
        mono ? line.processMono (silence.data(), out.data(), 16384)
             : line.processStereo (silence.data(), silence.data(), out.data(), out.data(), 16384);
    // An ASSERT in a helper returns only from this helper, so a failure here does not stop the
    // calling test.
    ASSERT_EQ (line.getCurrentDelay(), (double) line.getTargetDelay());
}

// The two outputs of one impulse run, each as long as the run.
struct StereoRun
{
    std::vector<float> left, right;
};

// An impulse of height 1 on the left (or right) input at sample 0, then silence.
StereoRun runImpulse (EchoDelayLine& line, int length, bool onRight = false)
{
    // Length must be at least 1, since sample 0 is written.
    std::vector<float> inL ((size_t) length, 0.0f), inR ((size_t) length, 0.0f);
    (onRight ? inR : inL)[0] = 1.0f;
    StereoRun run { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    line.processStereo (inL.data(), inR.data(), run.left.data(), run.right.data(), length);
    return run;
}

// Both filters transparent: high-pass coefficient 1, low-pass coefficient 0.
void makeFiltersTransparent (EchoDelayLine& line)
{
    line.setHighPassCoefficient (1.0f);
    line.setLowPassCoefficient (0.0f);
}

// The comparison is strict, so a threshold of 0 finds every nonzero sample, which is how the right
// channel is shown to be fully silent.
std::vector<int> peaksAbove (const std::vector<float>& signal, float threshold)
{
    std::vector<int> where;
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs (signal[i]) > threshold)
            where.push_back ((int) i);
    return where;
}
} // namespace

// The default delay is the clamp minimum of 10, so a 5-sample block ends before any echo and the
// output is the input unchanged.
TEST (EchoDelayLine, FreshLineGivesTheDryInputAndHoldsTheShortestDelay)
{
    EchoDelayLine line;
    std::vector<float> in { 0.25f, -0.5f, 1.0f, 0.0f, 0.75f }, outL (5), outR (5);
    line.processStereo (in.data(), in.data(), outL.data(), outR.data(), 5);
    EXPECT_EQ (outL, in);
    EXPECT_EQ (outR, in);
    EXPECT_EQ (line.getCurrentDelay(), 10.0);
}

// Delay in samples, and the feedback gain to set.
struct EchoCase
{
    int delay;
    float loopGain;
};

class ImpulseEchoes : public ::testing::TestWithParam<EchoCase> {};

// Each trip after the first adds one sample, so echo k arrives at k·delay + (k−1): with delay 100
// the peaks are 0, 100, 201 and 302, of heights g, g² and g³.
TEST_P (ImpulseEchoes, RepeatAtDThen2DPlus1Then3DPlus2WithGeometricHeights)
{
    const auto [delay, g] = GetParam();
    EchoDelayLine line;
    line.setDelaySamples ((float) delay);
    line.setFeedback (g);
    makeFiltersTransparent (line);
    settle (line);

    // 3·delay + 10 samples holds three echoes and stops before the fourth, which would land at
    // 4·delay + 3.
    const auto run = runImpulse (line, 3 * delay + 10);
    EXPECT_EQ (peaksAbove (run.left, 1.0e-4f), (std::vector<int> { 0, delay, 2 * delay + 1, 3 * delay + 2 }));
    EXPECT_NEAR (run.left[(size_t) delay], g, 1.0e-4);
    EXPECT_NEAR (run.left[(size_t) (2 * delay + 1)], g * g, 1.0e-4);
    EXPECT_NEAR (run.left[(size_t) (3 * delay + 2)], g * g * g, 1.0e-4);
    EXPECT_TRUE (peaksAbove (run.right, 0.0f).empty());
}

// The gain of 1.0 case shows that a transparent loop keeps each echo at full height.
INSTANTIATE_TEST_SUITE_P (Delays, ImpulseEchoes,
                          ::testing::Values (EchoCase { 100, 0.5f }, EchoCase { 4800, 0.9f }, EchoCase { 1000, 1.0f }));

// With full ping-pong, echoes alternate channels. For delay 200, the first echo lands right at 200
// (0.8), the second left at 401 (0.64), and the third right at 602.
TEST (EchoDelayLine, PingPongSendsTheFirstEchoToTheOtherSideThenAlternates)
{
    constexpr int delay = 200;
    EchoDelayLine line;
    line.setDelaySamples (delay);
    line.setFeedback (0.8f);
    line.setPingPong (1.0f);
    makeFiltersTransparent (line);
    settle (line);

    const auto run = runImpulse (line, 3 * delay + 10);
    EXPECT_EQ (peaksAbove (run.right, 1.0e-4f), (std::vector<int> { delay, 3 * delay + 2 }));
    EXPECT_EQ (peaksAbove (run.left, 1.0e-4f), (std::vector<int> { 0, 2 * delay + 1 }));
    EXPECT_NEAR (run.right[delay], 0.8f, 1.0e-4);
    EXPECT_NEAR (run.left[2 * delay + 1], 0.64f, 1.0e-4);
}

// The same buffer is input and output, so the line must read each input sample before overwriting
// it.
TEST (EchoDelayLine, MonoPathEchoesInPlaceAndLeavesNothingElse)
{
    constexpr int delay = 300;
    EchoDelayLine line;
    line.setDelaySamples (delay);
    line.setFeedback (0.5f);
    makeFiltersTransparent (line);
    settle (line, true);

    // 610 samples hold the echoes at 300 and 601.
    std::vector<float> buffer (2 * delay + 10, 0.0f);
    buffer[0] = 1.0f;
    line.processMono (buffer.data(), buffer.data(), (int) buffer.size());
    EXPECT_EQ (peaksAbove (buffer, 1.0e-4f), (std::vector<int> { 0, delay, 2 * delay + 1 }));
    EXPECT_NEAR (buffer[delay], 0.5f, 1.0e-4);
    EXPECT_NEAR (buffer[2 * delay + 1], 0.25f, 1.0e-4);
}

// 176400 samples is 4 s at 44.1 kHz.
TEST (EchoDelayLine, LongSyncedDelaySettlesExactlyOnItsLength)
{
    // "2/1" at 120 bpm and 44.1 kHz: a glide held in single precision would
    // stop hundreds of samples short of this.
    constexpr int delay = 176400;
    EchoDelayLine line;
    line.setDelaySamples ((float) delay);
    line.setFeedback (1.0f);
    makeFiltersTransparent (line);
    settle (line);
    EXPECT_EQ (line.getCurrentDelay(), (double) delay);

    // delay + 5 samples sees only the first echo, which has height 1 at unity feedback.
    const auto run = runImpulse (line, delay + 5);
    EXPECT_EQ (peaksAbove (run.left, 1.0e-6f), (std::vector<int> { 0, delay }));
}

TEST (EchoDelayLine, LongestDelayReadsTheOldestSampleInTheMemory)
{
    EchoDelayLine line;
    // 1e7 clamps to the longest delay of 480000. A 480001-sample run puts the echo on its last
    // sample, so the memory must still hold the first sample written.
    line.setDelaySamples (1.0e7f);
    EXPECT_EQ (line.getTargetDelay(), 480000.0f);
    line.setFeedback (1.0f);
    makeFiltersTransparent (line);
    settle (line);

    const auto run = runImpulse (line, 480001);
    EXPECT_EQ (peaksAbove (run.left, 1.0e-4f), (std::vector<int> { 0, 480000 }));
}

// The delay is held to [10, 480000], and ping-pong and dry/wet to [0, 1]. Feedback is passed
// through unclamped.
TEST (EchoDelayLine, SettersClampTheirTargets)
{
    EchoDelayLine line;
    line.setDelaySamples (5.0f);
    EXPECT_EQ (line.getTargetDelay(), 10.0f);
    line.setDelaySamples (1.0e7f);
    EXPECT_EQ (line.getTargetDelay(), 480000.0f);
    line.setPingPong (-0.5f);
    EXPECT_EQ (line.getPingPongTarget(), 0.0f);
    line.setPingPong (3.0f);
    EXPECT_EQ (line.getPingPongTarget(), 1.0f);
    line.setDryWet (1.5f);
    EXPECT_EQ (line.getDryWetTarget(), 1.0f);
    line.setDryWet (-1.0f);
    EXPECT_EQ (line.getDryWetTarget(), 0.0f);
    line.setFeedback (7.0f);  // the loop gain is the caller's business
    EXPECT_EQ (line.getFeedbackTarget(), 7.0f);
}

// The glide moves 1/50000 of the gap per sample, as glideTowards (0, 1000) = 0.02 shows. After
// 50000 samples, (1 − 1/50000)^50000 ≈ e⁻¹ ≈ 0.368 of the gap is left.
TEST (EchoDelayLine, DelayGlideLeavesAboutAThirdOfTheGapAfter50000Samples)
{
    EchoDelayLine line;
    line.setDelaySamples (4410.0f);
    settle (line);
    line.setDelaySamples (44100.0f);

    std::vector<float> silence (50000, 0.0f), out (50000);
    line.processStereo (silence.data(), silence.data(), out.data(), out.data(), 50000);
    const double remaining = (44100.0 - line.getCurrentDelay()) / (44100.0 - 4410.0);
    EXPECT_NEAR (remaining, 0.368, 0.001);
}

// The control smoothers move 1/200 of the gap per sample. After 200 samples, 0.995^200 ≈ 0.367 is
// left, measured here from a feedback gap of 1 and a high-pass gap of 0.9.
TEST (EchoDelayLine, ControlSmoothersLeaveAboutAThirdOfTheGapAfter200Samples)
{
    EchoDelayLine line;
    line.setFeedback (1.0f);
    line.setHighPassCoefficient (0.0f);  // from 0.9
    std::vector<float> silence (200, 0.0f), out (200);
    line.processStereo (silence.data(), silence.data(), out.data(), out.data(), 200);
    EXPECT_NEAR (1.0f - line.getFeedbackCurrent(), 0.367, 0.001);
    EXPECT_NEAR (line.getHighPassCoefficientL() / 0.9f, 0.367, 0.001);
}

// Gaps this small (9e-7 for smoothTowards, 9e-8 for glideTowards) snap straight to the target.
// Larger gaps move by 1/200 and 1/50000 of the gap respectively.
TEST (Smoothing, ClosesGapsOfAMillionthAtOnceAndBlendsLargerOnes)
{
    EXPECT_EQ (selvane::smoothTowards (0.5f, 0.5000009f), 0.5000009f);
    EXPECT_EQ (selvane::smoothTowards (0.0f, 1.0f), 0.005f);
    EXPECT_EQ (selvane::glideTowards (100.0, 100.00000009), 100.00000009);
    EXPECT_DOUBLE_EQ (selvane::glideTowards (0.0, 1000.0), 0.02);
}

// Every nonzero output sample must be at least 1e-5 in size, so the decaying tail must drop to
// exact zero instead of lingering at tiny values. The last nonzero sample must fall after the
// first echo at 50 and well before the run ends.
TEST (EchoDelayLine, FilterTailsEndInExactZeroNotDenormals)
{
    EchoDelayLine line;
    line.setDelaySamples (50.0f);
    line.setFeedback (0.9f);
    line.setDryWet (1.0f);  // wet only: the output is the filtered loop
    line.setHighPassCoefficient (1.0f);
    line.setLowPassCoefficient (0.95f);
    settle (line);

    const auto run = runImpulse (line, 20000);
    size_t lastNonZero = 0;
    for (size_t i = 1; i < run.left.size(); ++i)
        if (run.left[i] != 0.0f)
        {
            EXPECT_GE (std::fabs (run.left[i]), 0.00001f) << "at sample " << i;
            lastNonZero = i;
        }
    EXPECT_GT (lastNonZero, 50u);
    EXPECT_LT (lastNonZero, 19000u) << "the tail should have been flushed to silence";
}

// A mix position and the dry and wet gains expected at it.
struct MixCase
{
    float mix, dry, wet;
};

class DryWetLaw : public ::testing::TestWithParam<MixCase> {};

// Dry stays at 1 up to mix 0.5 and then falls to 0 at mix 1. Wet rises from 0 to 1 by mix 0.5. The
// first echo is feedback × wet: at mix 0.25 it is 0.5 × 0.5 = 0.25.
TEST_P (DryWetLaw, DryAndWetFollowTheMixPosition)
{
    const auto [mix, dry, wet] = GetParam();
    EchoDelayLine line;
    line.setDelaySamples (100.0f);
    line.setFeedback (0.5f);
    line.setDryWet (mix);
    makeFiltersTransparent (line);
    settle (line);

    // In single precision the mix comes to rest within about 6e-6 of a target
    // near 1, which leaves a trace of dry signal twice that size at mix 1.
    const auto run = runImpulse (line, 110);
    EXPECT_NEAR (run.left[0], dry, 2.0e-5);
    EXPECT_NEAR (run.left[100], 0.5f * wet, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Positions, DryWetLaw,
                          ::testing::Values (MixCase { 0.0f, 1.0f, 0.0f }, MixCase { 0.25f, 1.0f, 0.5f },
                                             MixCase { 0.5f, 1.0f, 1.0f }, MixCase { 0.75f, 0.5f, 1.0f },
                                             MixCase { 1.0f, 0.0f, 1.0f }));

// Feedback 1.1 lets the loop grow on a constant 1.9 input, yet every output sample must stay
// finite and within ±2.
TEST (EchoDelayLine, OutputIsHeldWithinTwoAndAnOverdrivenLoopStaysBounded)
{
    EchoDelayLine line;
    line.setDelaySamples (10.0f);
    line.setFeedback (1.1f);
    makeFiltersTransparent (line);

    std::vector<float> loud (20000, 1.9f), outL (20000), outR (20000);
    loud[0] = 3.0f;
    line.processStereo (loud.data(), loud.data(), outL.data(), outR.data(), 20000);
    // Sample 0 comes before any echo, so the 3.0 input being held to 2.0 shows that the limit also
    // acts on the dry path.
    EXPECT_EQ (outL[0], 2.0f);
    for (float s : outL)
    {
        ASSERT_TRUE (std::isfinite (s));
        ASSERT_LE (std::fabs (s), 2.0f);
    }
    EXPECT_EQ (outL.back(), 2.0f);
}

//==============================================================================
// The two-lane loop (both channels in one SSE register) against the loop that
// works one channel and one sample at a time, through every mix of gliding
// delay and moving controls, an overdriven loop, ping-pong and a poisoned
// input sample: the same bits out, block after block.
TEST (EchoDelayLine, TwoLaneStereoLoopGivesTheOneLaneLoopsBits)
{
    // Both lines get identical settings and inputs, so any difference in bits comes from the two
    // loops themselves.
    EchoDelayLine twoLanes, oneLane;
    // A fixed seed makes the block lengths and samples repeat on every run.
    std::mt19937 random (20261213);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f), unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> length (1, 3000);

    for (int block = 0; block < 60; ++block)
    {
        // Controls change on blocks 0, 7, 14, …, 49. Block 21 overdrives the loop with feedback
        // 1.1.
        if (block % 7 == 0 && block < 50)
        {
            const float delay = 10.0f + unit (random) * 20000.0f;
            const float feedback = block == 21 ? 1.1f : unit (random);
            const float pingPong = unit (random), dryWet = unit (random);
            const float lowPass = unit (random), highPass = unit (random);
            for (auto* line : { &twoLanes, &oneLane })
            {
                line->setDelaySamples (delay);
                line->setFeedback (feedback);
                line->setPingPong (pingPong);
                line->setDryWet (dryWet);
                line->setLowPassCoefficient (lowPass);
                line->setHighPassCoefficient (highPass);
            }
        }
        // The last ten blocks, with nothing changed, are long enough for the
        // glide and the controls to come to rest: the loops' settled forms.
        const int n = block < 50 ? length (random) : 200000;
        std::vector<float> inL ((size_t) n), inR ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            inL[(size_t) i] = sample (random);
            // Blocks 4, 9, 14, … feed silence on the right, covering a one-sided input.
            inR[(size_t) i] = block % 5 == 4 ? 0.0f : sample (random);
        }
        // An infinite right sample on block 40 has to travel the same way through both loops.
        if (block == 40)
            inR[0] = std::numeric_limits<float>::infinity();

        std::vector<float> twoL ((size_t) n), twoR ((size_t) n), oneL ((size_t) n), oneR ((size_t) n);
        twoLanes.processStereo (inL.data(), inR.data(), twoL.data(), twoR.data(), n);
        oneLane.processStereoOneLane (inL.data(), inR.data(), oneL.data(), oneR.data(), n);
        // memcmp compares bits, so NaNs and the sign of zero must match too, which a float
        // equality check would not require.
        ASSERT_EQ (std::memcmp (twoL.data(), oneL.data(), sizeof (float) * (size_t) n), 0) << "left, block " << block;
        ASSERT_EQ (std::memcmp (twoR.data(), oneR.data(), sizeof (float) * (size_t) n), 0) << "right, block " << block;
        // The double-precision glide state must also match exactly after every block.
        ASSERT_EQ (twoLanes.getCurrentDelay(), oneLane.getCurrentDelay()) << block;
        if (block == 59)
        {
            // What the comparison stood on: the glide came to rest, and the
            // poisoned sample left the loop making sound, not NaN.
            EXPECT_EQ (twoLanes.getCurrentDelay(), (double) twoLanes.getTargetDelay());
            // A nonzero final sample shows that the loop was still sounding, so the bit match at
            // rest covered live signal.
            EXPECT_TRUE (std::isfinite (twoL.back()) && std::isfinite (twoR.back()) && twoL.back() != 0.0f);
        }
    }
}
