// The tail hosts are told: how long the echo can still be heard once the
// input stops. Longer with more loop gain and a longer delay, infinite once
// the loop sustains itself (from a loop gain of 0.95: see EchoTail.cpp), and
// never shorter than what a render hears above -90 dBFS.

#include "dsp/EchoEngine.h"
#include "dsp/EchoTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace selvane;

namespace
{
constexpr double infinite = std::numeric_limits<double>::infinity();

// DelayTime in the range that holds `seconds`, after choosing that range.
void setDelaySeconds (EchoEngine& engine, double seconds)
{
    const int mode = seconds < 0.1 ? modeShort : seconds < 1.0 ? modeMedium : modeLong;
    const auto range = fixedModeRanges[(size_t) mode];
    engine.setParameter (kMode, (float) mode / 3.0f);
    engine.setParameter (kDelayTime, (float) ((seconds - range.minSeconds) / (range.maxSeconds - range.minSeconds)));
}

// "DelayFeedback" for a loop gain given in percent, as the renderer writes it.
float feedbackFor (double percent) { return (float) (percent / 110.0); }

double tailAt (double loopGainPercent, double delaySeconds)
{
    EchoEngine engine;
    engine.setSampleRate (48000.0);
    setDelaySeconds (engine, delaySeconds);
    engine.setParameter (kDelayFeedback, feedbackFor (loopGainPercent));
    return engine.getTailSamples();
}
} // namespace

TEST (EchoTail, GrowsWithTheLoopGainAndTheDelayAndIsInfiniteOnceTheLoopSustainsItself)
{
    for (double delay : { 0.1, 1.0 })
    {
        const double quarter = tailAt (25.0, delay), half = tailAt (50.0, delay), most = tailAt (90.0, delay);
        EXPECT_TRUE (std::isfinite (quarter) && std::isfinite (half) && std::isfinite (most)) << delay;
        EXPECT_GT (quarter, delay * 48000.0) << delay;  // at least the first repeat
        EXPECT_LT (quarter, half) << delay;
        EXPECT_LT (half, most) << delay;
        EXPECT_EQ (tailAt (96.0, delay), infinite) << delay;
        EXPECT_EQ (tailAt (100.0, delay), infinite) << delay;
        EXPECT_EQ (tailAt (110.0, delay), infinite) << delay;
    }
    for (double percent : { 25.0, 50.0, 90.0 })
        EXPECT_LT (tailAt (percent, 0.1), tailAt (percent, 1.0)) << percent;
}

// No wet signal, no tail; the gain the echo is heard at counts.
TEST (EchoTail, FollowsWhatTheEchoIsHeardAt)
{
    EchoEngine engine;
    engine.setSampleRate (48000.0);
    const double asSet = engine.getTailSamples();
    engine.setParameter (kGain, 1.0f);  // +10 dB
    EXPECT_GT (engine.getTailSamples(), asSet);
    engine.setParameter (kDryWet, 0.0f);
    EXPECT_EQ (engine.getTailSamples(), 0.0);
}

// The closed form of the filters' peak gain against their response measured
// at 4000 frequencies: never below any, and equal to the largest.
TEST (EchoTail, TheFiltersPeakGainIsTheirLargestResponse)
{
    for (const auto& [lowPass, highPass] : { std::pair { 0.073f, 0.9974f }, { 0.937f, 0.937f }, { 0.073f, 0.937f },
                                             { 0.937f, 0.9974f }, { 0.5f, 0.2f }, { 0.0f, 1.0f } })
    {
        double largest = 0.0;
        for (int i = 1; i < 4000; ++i)
        {
            const auto z = std::polar (1.0, -M_PI * i / 4000.0);
            const auto response = (double) highPass * (1.0 - z) / (1.0 - (double) highPass * z)
                                * (1.0 - (double) lowPass) / (1.0 - (double) lowPass * z);
            largest = std::max (largest, std::abs (response));
        }
        const double peak = loopFilterPeakGain (lowPass, highPass);
        EXPECT_GE (peak, largest - 1.0e-12) << lowPass << " " << highPass;
        EXPECT_NEAR (peak, largest, 1.0e-4) << lowPass << " " << highPass;
    }
}

//==============================================================================
// Half a second of input, then silence: nothing at or above -90 dBFS is heard
// later than the tail reported after the input. The cases push the bound
// where it is tightest: a sine at the frequency the loop passes best, at
// 90 % (the clamp of the memory reached); a reversing full-scale square (the
// high-pass doubling a step); a DC burst through the lowest Low Cut at a high
// rate with a short delay (the high-pass letting go of a step more slowly
// than the loop decays); noise; ping-pong; +10 dB.
namespace
{
enum class Input { click, noise, dcBurst, square, peakSine };

struct TailCase
{
    const char* what;
    double rate, loopGainPercent, delaySeconds;
    float highCut, lowCut, pingPong, gain;
    Input input;
};

void PrintTo (const TailCase& c, std::ostream* out) { *out << c.what; }

// The angular frequency at which the loop's filters pass the most.
double peakFrequency (const EchoDelayLine& line)
{
    double best = 0.0, bestGain = 0.0;
    const double highPass = line.getHighPassCoefficientTarget(), lowPass = line.getLowPassCoefficientTarget();
    for (int i = 1; i < 4000; ++i)
    {
        const double w = M_PI * i / 4000.0;
        const auto z = std::polar (1.0, -w);
        const double gain = std::abs (highPass * (1.0 - z) / (1.0 - highPass * z) * (1.0 - lowPass) / (1.0 - lowPass * z));
        if (gain > bestGain)
            std::tie (best, bestGain) = std::pair { w, gain };
    }
    return best;
}

float inputAt (Input input, long t, double rate, double peak, uint32_t& noise)
{
    switch (input)
    {
        case Input::click: return t == 0 ? 1.0f : 0.0f;
        case Input::noise: noise = noise * 1664525u + 1013904223u; return (float) (noise >> 8) / 8388608.0f - 1.0f;
        case Input::dcBurst: return 1.0f;
        case Input::square: return (t / (long) (rate / 100.0)) % 2 == 0 ? 1.0f : -1.0f;
        case Input::peakSine: return (float) std::sin (peak * (double) t);
    }
    return 0.0f;
}
} // namespace

class TailBound : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (TailBound, NothingAboveTheFloorIsHeardAfterTheTail)
{
    const auto& c = GetParam();
    EchoEngine engine;
    engine.setSampleRate (c.rate);
    setDelaySeconds (engine, c.delaySeconds);
    engine.setParameter (kDelayFeedback, feedbackFor (c.loopGainPercent));
    engine.setParameter (kHighCut, c.highCut);
    engine.setParameter (kLowCut, c.lowCut);
    engine.setParameter (kPingPong, c.pingPong);
    engine.setParameter (kGain, c.gain);
    engine.setParameter (kDryWet, 1.0f);

    const double tail = engine.getTailSamples();
    ASSERT_TRUE (std::isfinite (tail));
    const long inputLength = (long) (0.5 * c.rate);
    const long delay = (long) (c.delaySeconds * c.rate);
    // Well past the tail: a few more repeats and a second.
    const long length = inputLength + (long) tail + 4 * (delay + 1) + (long) c.rate;

    const double peak = peakFrequency (engine.getDelayLine());
    const float floor = (float) std::pow (10.0, tailFloorDecibels / 20.0);
    uint32_t noise = 1;
    std::vector<float> left (4096), right (4096);
    long lastHeard = -1;
    for (long t = 0; t < length; t += 4096)
    {
        const int n = (int) std::min<long> (4096, length - t);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = t + i < inputLength ? inputAt (c.input, t + i, c.rate, peak, noise) : 0.0f;
        float* channels[] = { left.data(), right.data() };
        engine.process ({ channels, 2, 2, 2, n });
        for (int i = 0; i < n; ++i)
            if (std::fabs (left[(size_t) i]) >= floor || std::fabs (right[(size_t) i]) >= floor)
                lastHeard = t + i;
    }

    const double heardAfterInput = (double) (lastHeard + 1 - inputLength);
    EXPECT_GT (heardAfterInput, (double) delay) << "the echo was heard";
    EXPECT_LE (heardAfterInput, tail) << "heard " << heardAfterInput << " samples after the input, tail " << tail;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TailBound,
    ::testing::Values (
        TailCase { "a click, 25 %, 100 ms, filters open", 48000.0, 25.0, 0.1, 0.0f, 0.0f, 0.0f, 0.9f, Input::click },
        TailCase { "a sine at the loop's best frequency, 90 %, 100 ms", 48000.0, 90.0, 0.1, 0.0f, 0.0f, 0.0f, 0.9f, Input::peakSine },
        TailCase { "the same through Low Cut 500 Hz", 48000.0, 90.0, 0.1, 0.0f, 1.0f, 0.0f, 0.9f, Input::peakSine },
        TailCase { "a sine at the loop's best frequency, 94 %, 20 ms, 44.1 kHz", 44100.0, 94.0, 0.02, 0.0f, 0.0f, 0.0f, 0.9f, Input::peakSine },
        TailCase { "a reversing square, 94 %, 10 ms, 16 kHz, Low Cut 0.05, High Cut 0.1", 16000.0, 94.0, 0.01, 0.1f, 0.05f, 0.0f, 0.9f, Input::square },
        TailCase { "a reversing square, 50 %, 5 ms, +10 dB", 48000.0, 50.0, 0.005, 0.0f, 0.0f, 0.0f, 1.0f, Input::square },
        TailCase { "a DC burst, 5 %, 5 ms, +10 dB, lowest Low Cut", 48000.0, 5.0, 0.005, 0.0f, 0.0f, 0.0f, 1.0f, Input::dcBurst },
        TailCase { "a DC burst, 1 %, 5 ms, 192 kHz, lowest Low Cut", 192000.0, 1.0, 0.005, 0.0f, 0.0f, 0.0f, 0.9f, Input::dcBurst },
        TailCase { "a DC burst, 50 %, 5 ms, both filters at 500 Hz", 48000.0, 50.0, 0.005, 1.0f, 1.0f, 0.0f, 0.9f, Input::dcBurst },
        TailCase { "noise, 50 %, 1 s, High Cut 500 Hz, ping-pong", 48000.0, 50.0, 1.0, 1.0f, 0.0f, 1.0f, 0.9f, Input::noise },
        TailCase { "noise, 90 %, 5 ms, 192 kHz, +10 dB", 192000.0, 90.0, 0.005, 0.0f, 0.0f, 0.0f, 1.0f, Input::noise }));
