// Every figure the manual (docs/manual.md) gives about time or level, quoted
// as it stands there and measured in a render of the processor: a change to
// the sound or to the text that parts them fails here.

#include "ProcessorTestHelpers.h"

#include "dsp/ParameterUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

using namespace selvane;
using namespace testing_support;

namespace
{
std::string manualText()
{
    std::ifstream file (SELVANE_MANUAL);
    std::stringstream text;
    text << file.rdbuf();
    // The manual wraps its lines: compare with single spaces.
    std::string flat;
    for (char c : text.str())
    {
        const char d = c == '\n' ? ' ' : c;
        if (d != ' ' || flat.empty() || flat.back() != ' ')
            flat += d;
    }
    return flat;
}

void expectManualSays (const std::string& quote)
{
    static const auto manual = manualText();
    EXPECT_NE (manual.find (quote), std::string::npos) << "the manual no longer says: " << quote;
}

// A parameter set as a musician writes it ("5%", "1s", "mid").
void set (VelmorAudioProcessor& p, int parameter, const char* text)
{
    const auto value = parseParameterValue (parameter, text, p.delayMode.load());
    ASSERT_EQ (value.error, "") << text;
    if (value.modeFirst)
        p.setParameter (kMode, *value.modeFirst);
    p.setParameter (parameter, value.normalised);
}

// A mono processor at the rate, with the filters open and all of the echo.
std::unique_ptr<VelmorAudioProcessor> echoAt (double rate)
{
    auto p = std::make_unique<VelmorAudioProcessor>();
    setLayout (*p, 1, 1);
    p->prepareToPlay (rate, 512);
    set (*p, kLowCut, "20Hz");
    set (*p, kHighCut, "20kHz");
    set (*p, kDryWet, "100%");
    return p;
}

// Runs `length` samples of `input` (by sample index) through, in blocks of 512.
juce::AudioBuffer<float> render (VelmorAudioProcessor& p, int length, const std::function<float (int)>& input)
{
    juce::AudioBuffer<float> out (1, length), block (1, 512);
    juce::MidiBuffer midi;
    for (int done = 0; done < length; done += 512)
    {
        const int count = juce::jmin (512, length - done);
        block.setSize (1, count, false, false, true);
        for (int i = 0; i < count; ++i)
            block.setSample (0, i, input (done + i));
        p.processBlock (block, midi);
        out.copyFrom (0, done, block, 0, 0, count);
    }
    return out;
}

float impulseAtZero (int i) { return i == 0 ? 1.0f : 0.0f; }

double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// The frequency heard around a sample: upward zero crossings (placed between
// samples by linear interpolation) counted over a window.
double pitchAround (const juce::AudioBuffer<float>& audio, int centre, int window, double rate)
{
    const auto* x = audio.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int periods = -1;
    for (int i = juce::jmax (0, centre - window / 2); i < juce::jmin (audio.getNumSamples() - 1, centre + window / 2); ++i)
        if (x[i] < 0.0f && x[i + 1] >= 0.0f)
        {
            const double at = i + x[i] / (double) (x[i] - x[i + 1]);
            if (first < 0.0)
                first = at;
            last = at;
            ++periods;
        }
    return periods > 0 ? rate * periods / (last - first) : 0.0;
}
} // namespace

//==============================================================================
// "it glides there ... with a time constant of 50000 samples": the pitch of
// the echo of a steady 1 kHz tone while the delay grows from 0.5 s to 1 s.
struct GlideCase
{
    double rate;
    const char* timeConstant;  // as the manual writes it
    double seconds;
};

class ManualGlide : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P (ManualGlide, TimeConstantAndThePitchComingBack)
{
    const auto c = GetParam();
    expectManualSays ("with a time constant of 50000 samples, about 1.04 s at 48 kHz and 1.13 s at 44.1 kHz");
    expectManualSays ("63 % of the way after that time, 95 % after three times as long");
    EXPECT_NEAR (c.seconds, 50000.0 / c.rate, 0.005);

    auto p = echoAt (c.rate);
    set (*p, kMode, "mid");
    set (*p, kDelayTime, "500ms");
    set (*p, kDelayFeedback, "1%");  // one echo: its own repeats are 40 dB down
    settle (*p, 1);
    const auto tone = [&c] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / c.rate); };
    render (*p, (int) c.rate, tone);  // the line full of the tone
    set (*p, kDelayTime, "1s");
    const int length = (int) (7.0 * c.rate);
    const auto echo = render (*p, length, [&] (int i) { return tone (i + (int) c.rate); });

    // How far the echo's pitch is below the tone's: proportional to the way
    // the delay has still to go.
    const int window = (int) (0.05 * c.rate);
    const auto below = [&] (double seconds) { return 1.0 - pitchAround (echo, (int) (seconds * c.rate), window, c.rate) / 1000.0; };
    // At first the delay moves 1/50000 of its way per sample: half a second further, so much lower.
    const double start = 0.5 * c.rate / 50000.0;
    ::testing::Test::RecordProperty ("aboveAfterOneTimeConstant", juce::String (below (c.seconds) / start, 4).toStdString());
    ::testing::Test::RecordProperty ("aboveAfterThree", juce::String (below (3.0 * c.seconds) / start, 4).toStdString());
    EXPECT_NEAR (below (0.025) / start, std::exp (-0.025 / c.seconds), 0.01) << "at the start";
    EXPECT_NEAR (below (c.seconds) / start, std::exp (-1.0), 0.01) << "63 % of the way after one time constant";
    EXPECT_NEAR (below (3.0 * c.seconds) / start, 0.05, 0.005) << "95 % after three";
}

INSTANTIATE_TEST_SUITE_P (Rates, ManualGlide,
                          ::testing::Values (GlideCase { 48000.0, "1.04 s", 1.04 }, GlideCase { 44100.0, "1.13 s", 1.13 }));

// "lengthening the time from 0.5 s to 1 s starts the echoes about 11
// semitones lower ... back within a semitone ... within 5 cents": at 48 kHz.
TEST (ManualFigures, PitchBendOfALengthenedTimeAndHowLongUntilItIsBack)
{
    expectManualSays ("at 48 kHz, lengthening the time from 0.5 s to 1 s starts the echoes about 11 semitones lower (almost an "
                      "octave); they are back within a semitone of their pitch after about 2.2 s and within 5 cents after about 5.3 s");
    const double rate = 48000.0;
    auto p = echoAt (rate);
    set (*p, kMode, "mid");
    set (*p, kDelayTime, "500ms");
    set (*p, kDelayFeedback, "1%");
    settle (*p, 1);
    const auto tone = [rate] (int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate); };
    render (*p, (int) rate, tone);
    set (*p, kDelayTime, "1s");
    const auto echo = render (*p, (int) (7.0 * rate), [&] (int i) { return tone (i + (int) rate); });

    const auto cents = [&] (double seconds) { return 1200.0 * std::log2 (pitchAround (echo, (int) (seconds * rate), 4800, rate) / 1000.0); };
    const auto backWithin = [&] (double limit) {
        for (double t = 0.05; t < 7.0; t += 0.01)
            if (std::fabs (cents (t)) < limit)
                return t;
        return 99.0;
    };
    ::testing::Test::RecordProperty ("semitonesAtTheStart", juce::String (cents (0.025) / 100.0, 2).toStdString());
    ::testing::Test::RecordProperty ("backWithinASemitone", juce::String (backWithin (100.0), 2).toStdString());
    ::testing::Test::RecordProperty ("backWithinFiveCents", juce::String (backWithin (5.0), 2).toStdString());
    EXPECT_NEAR (cents (0.025) / 100.0, -11.0, 0.5) << "semitones below at the start";
    EXPECT_NEAR (backWithin (100.0), 2.2, 0.1) << "within a semitone";
    EXPECT_NEAR (backWithin (5.0), 5.3, 0.15) << "within 5 cents";
}

// "Every other control glides to a new value with a time constant of about
// 4 ms (200 samples at 48 kHz)": the gain stepped down by 20 dB.
TEST (ManualFigures, ControlsGlideWithATimeConstantOf200Samples)
{
    expectManualSays ("Every other control glides to a new value with a time constant of about 4 ms (200 samples at 48 kHz)");
    auto p = echoAt (48000.0);
    set (*p, kDryWet, "0%");
    set (*p, kGain, "0dB");
    settle (*p, 1);
    const auto steady = render (*p, 512, [] (int) { return 0.5f; });
    ASSERT_NEAR (steady.getSample (0, 511), 0.5f, 1.0e-4f);
    set (*p, kGain, "-20dB");
    const auto step = render (*p, 2048, [] (int) { return 0.5f; });
    const double from = 0.5, to = 0.05;
    int reached = -1;
    for (int i = 0; i < step.getNumSamples() && reached < 0; ++i)
        if ((step.getSample (0, i) - to) / (from - to) <= std::exp (-1.0))
            reached = i + 1;
    ::testing::Test::RecordProperty ("samplesTo63Percent", reached);
    EXPECT_NEAR (reached, 200, 3) << "samples to 63 % of the way";
}

// The time reel's range in each fixed mode: the echo of a click lands at its
// ends, and in sync a quarter note at 120 bpm when the host gives no tempo.
struct RangeCase
{
    const char* quote;  // the manual's words for it
    const char* mode;
    float reel;         // the reel's position, 0 .. 1, in a fixed mode
    const char* note;   // or the note in sync
    double seconds;
};

class ManualTimeRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (ManualTimeRange, EchoLandsWhereTheManualSays)
{
    const auto c = GetParam();
    expectManualSays (c.quote);
    const double rate = 48000.0;
    auto p = echoAt (rate);  // no play head: no tempo from the host
    set (*p, kMode, c.mode);
    if (c.note != nullptr)
        set (*p, kDelayTime, c.note);
    else
        p->setParameter (kDelayTime, c.reel);
    set (*p, kDelayFeedback, "50%");
    settle (*p, 1);
    const auto out = render (*p, (int) (3.2 * rate), impulseAtZero);
    EXPECT_EQ (loudestSample (out, 0, 1), (int) std::lround (c.seconds * rate)) << c.mode << " " << (c.note ? c.note : "") << c.reel;
}

INSTANTIATE_TEST_SUITE_P (
    Modes, ManualTimeRange,
    ::testing::Values (RangeCase { "**Short**: 5 to 100 ms", "short", 0.0f, nullptr, 0.005 },
                       RangeCase { "**Short**: 5 to 100 ms", "short", 1.0f, nullptr, 0.1 },
                       RangeCase { "**Mid**: 0.1 to 1 s", "mid", 0.0f, nullptr, 0.1 },
                       RangeCase { "**Mid**: 0.1 to 1 s", "mid", 1.0f, nullptr, 1.0 },
                       RangeCase { "**Long**: 1 to 3 s", "long", 0.0f, nullptr, 1.0 },
                       RangeCase { "**Long**: 1 to 3 s", "long", 1.0f, nullptr, 3.0 },
                       RangeCase { "Without a tempo from the host, 120 bpm in 4/4", "sync", 0.0f, "1/4", 0.5 },
                       RangeCase { "\"d\" dotted, one and a half times the plain value", "sync", 0.0f, "1/4d", 0.75 },
                       RangeCase { "\"t\" triplet, two thirds of it", "sync", 0.0f, "1/4t", 1.0 / 3.0 }));

// The feedback's levels: the first echo at the feedback's level, each repeat
// one more step of it (a tone burst, which the open filters pass untouched).
TEST (ManualFigures, EachRepeatIsOneMoreStepOfTheFeedback)
{
    expectManualSays ("The first echo therefore has the feedback's level, and each further repeat one more step of it.");
    expectManualSays ("at 25 % each repeat is 12 dB below the one before");
    const double rate = 48000.0;
    auto p = echoAt (rate);
    set (*p, kMode, "mid");
    set (*p, kDelayTime, "250ms");
    set (*p, kDelayFeedback, "25%");
    settle (*p, 1);
    const int burst = 2400;  // 50 ms of 1 kHz
    const auto out = render (*p, (int) (1.1 * rate), [&] (int i) {
        return i < burst ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate) : 0.0f;
    });
    const auto level = [&] (int repeat) { return out.getRMSLevel (0, repeat * 12000 + 240, burst - 480); };
    const double input = 0.5 / std::sqrt (2.0);
    EXPECT_NEAR (decibels (level (1) / input), decibels (0.25), 0.05) << "the first echo at the feedback's level";
    EXPECT_NEAR (decibels (level (2) / level (1)), -12.0, 0.1);
    EXPECT_NEAR (decibels (level (3) / level (2)), -12.0, 0.1);
}

// "at 0 % nothing is recorded and the echo is silent"; above 100 % the
// repeats "grow until the loop saturates", and "nothing louder than full
// scale leaves the plug-in".
TEST (ManualFigures, FeedbackAtItsEnds)
{
    expectManualSays ("at 0 % nothing is recorded and the echo is silent");
    expectManualSays ("above 100 % they grow until the loop saturates");
    expectManualSays ("nothing louder than full scale leaves the plug-in (the output is clipped to ±1)");
    const double rate = 48000.0;
    for (const char* feedback : { "0%", "110%" })
    {
        auto p = echoAt (rate);
        set (*p, kMode, "short");
        set (*p, kDelayTime, "50ms");
        set (*p, kDelayFeedback, feedback);
        settle (*p, 1);
        const auto out = render (*p, (int) (3.0 * rate), [] (int i) { return i < 48 ? 0.3f : 0.0f; });
        if (juce::String (feedback) == "0%")
        {
            // (all wet still lets a trace of the dry click through, 98 dB down: only the click's own samples)
            EXPECT_EQ (out.getMagnitude (0, 48, out.getNumSamples() - 48), 0.0f) << "no echo at all";
            continue;
        }
        const auto repeat = [&] (int n) { return out.getMagnitude (0, n * 2400, 2400); };
        EXPECT_GT (repeat (2), repeat (1) * 1.05f);
        EXPECT_GT (repeat (3), repeat (2) * 1.05f);
        EXPECT_EQ (out.getMagnitude (0, 2 * 48000, 48000), 1.0f) << "grown to full scale, and no further";
    }
}

// "Output ... in the middle both at full level": the dry click at unity and
// its echo as loud as all wet; "Gain ... −90 to +10 dB".
TEST (ManualFigures, MixInTheMiddleAndTheGainsEnds)
{
    expectManualSays ("in the middle both at full level");
    expectManualSays ("| Gain (the fader) | −90 to +10 dB | the output level |");
    const double rate = 48000.0;
    float echoAllWet = 0.0f;
    for (const char* mix : { "100%", "50%" })
    {
        auto p = echoAt (rate);
        set (*p, kMode, "mid");
        set (*p, kDelayTime, "250ms");
        set (*p, kDelayFeedback, "50%");
        set (*p, kDryWet, mix);
        settle (*p, 1);
        const auto out = render (*p, 20000, [] (int i) { return i < 480 ? 0.5f : 0.0f; });
        const float echo = out.getSample (0, 12000 + 240);
        if (juce::String (mix) == "100%")
        {
            echoAllWet = echo;
            continue;
        }
        EXPECT_NEAR (out.getSample (0, 240), 0.5f, 1.0e-4f) << "the dry signal at full level";
        EXPECT_NEAR (echo, echoAllWet, 1.0e-4f) << "the echo at full level";
    }

    for (const auto& [gain, decibelsExpected] : { std::pair { "10dB", 10.0 }, std::pair { "-90dB", -90.0 } })
    {
        auto p = echoAt (rate);
        set (*p, kDryWet, "0%");
        set (*p, kGain, gain);
        settle (*p, 1);
        const auto out = render (*p, 1024, [] (int) { return 0.1f; });
        EXPECT_NEAR (decibels (out.getSample (0, 1023) / 0.1), decibelsExpected, 0.01) << gain;
    }
}
