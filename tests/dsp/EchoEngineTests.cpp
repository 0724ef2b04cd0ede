// The whole echo on the engine alone, with no framework: the long golden
// render, what a listener measures of the loop's filters, tempo sync's
// fallbacks, the pipeline's guards, and the bypass fades.

#include "dsp/EchoEngine.h"
#include "support/GoldenRender.h"
#include "support/Settle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace selvane;
using namespace testing_support;

namespace
{
// Two channels of audio that an engine block points into.
struct StereoBuffer
{
    explicit StereoBuffer (int length) : left ((size_t) length, 0.0f), right ((size_t) length, 0.0f) {}

    AudioBlock block (int ins, int outs, int numSamples)
    {
        pointers[0] = left.data();
        pointers[1] = right.data();
        return { pointers, 2, ins, outs, numSamples };
    }

    std::vector<float> left, right;
    float* pointers[2] {};
};

// The golden render's script (support/GoldenRender.h) on the engine alone,
// following a transport at 132 bpm in 3/8, at 44.1 kHz.
struct EngineHost
{
    EngineHost (int insIn, int outsIn) : ins (insIn), outs (outsIn) { engine.setSampleRate (44100.0); }

    void setParameter (int index, float value) { engine.setParameter (index, value); }
    void setBpm (double bpm) { transport.bpm = bpm; }
    void setSampleRate (double rate) { engine.setSampleRate (rate); }
    void process (float* left, float* right, int size)
    {
        float* channels[] = { left, right };
        engine.followTransport (transport);
        engine.process ({ channels, 2, ins, outs, size });
    }

    EchoEngine engine;
    Transport transport { 132.0, 8.0 };
    int ins, outs;
};

uint64_t renderWithMovingParameters (int ins, int outs)
{
    EngineHost host (ins, outs);
    return runGoldenScript (host, outs);
}

uint64_t renderRunningWithMovingParameters (int ins, int outs)
{
    EngineHost host (ins, outs);
    return runGoldenScriptWhileRunning (host, outs);
}

// A faint sound, then silence until the delay has glided onto its target and
// the smoothers rest: a running engine, whose later changes glide.
void settle (EchoEngine& engine)
{
    StereoBuffer silence (16384);
    silence.left[0] = faintestSound;
    engine.process (silence.block (2, 2, 16384));
    settleDelay (engine.getDelayLine(), [&] {
        std::fill (silence.left.begin(), silence.left.end(), 0.0f);
        std::fill (silence.right.begin(), silence.right.end(), 0.0f);
        engine.process (silence.block (2, 2, 16384));
    });
}
} // namespace

TEST (EngineGoldenRender, EveryLayoutComesOutAsRecorded)
{
    EXPECT_EQ (renderWithMovingParameters (2, 2), goldenStereo);
    EXPECT_EQ (renderWithMovingParameters (1, 2), goldenMonoToStereo);
    EXPECT_EQ (renderWithMovingParameters (1, 1), goldenMono);
}

TEST (EngineGoldenRender, EveryLayoutOfARunningInstanceComesOutAsRecorded)
{
    EXPECT_EQ (renderRunningWithMovingParameters (2, 2), goldenRunningStereo);
    EXPECT_EQ (renderRunningWithMovingParameters (1, 2), goldenRunningMonoToStereo);
    EXPECT_EQ (renderRunningWithMovingParameters (1, 1), goldenRunningMono);
}

//==============================================================================
// The loop's filters as a listener meets them: the level of the first repeat
// of a steady sine, against the same repeat with both filters open. At the
// corner a one-pole filter passes the sine 3 dB down.
namespace
{
constexpr double rate = 48000.0;

// Level (RMS) of the first repeat of a sine: fully wet, a 100 ms echo,
// measured over whole periods well inside the repeat (the loop gain scales
// what enters the memory, so the first repeat carries it once; the second
// comes after the measured span).
double firstRepeatLevel (double frequency, float highCut, float lowCut)
{
    EchoEngine engine;
    engine.setSampleRate (rate);
    for (auto [index, value] : { std::pair { kMode, 0.0f }, { kDelayTime, 1.0f }, { kDelayFeedback, 0.5f },
                                 { kDryWet, 1.0f }, { kGain, 0.9f }, { kBalance, 0.5f }, { kPingPong, 0.0f },
                                 { kHighCut, highCut }, { kLowCut, lowCut } })
        engine.setParameter (index, value);
    settle (engine);

    const int delay = (int) (0.1 * rate);  // 100 ms: the top of the short range
    const int length = 2 * delay;
    StereoBuffer buffer (length);
    for (int i = 0; i < delay; ++i)
    {
        const float sine = (float) (0.25 * std::sin (2.0 * M_PI * frequency * i / rate));
        buffer.left[(size_t) i] = buffer.right[(size_t) i] = sine;
    }
    engine.process (buffer.block (2, 2, length));

    // The repeat's second half: the filters have long passed their onset.
    const int periods = (int) (0.04 * frequency) + 1;
    const int span = (int) std::lround (periods * rate / frequency);
    double sum = 0.0;
    for (int i = delay + delay / 2; i < delay + delay / 2 + span; ++i)
        sum += (double) buffer.left[(size_t) i] * buffer.left[(size_t) i];
    return std::sqrt (sum / span);
}

double decibelsBelowOpen (double frequency, float highCut, float lowCut)
{
    return 20.0 * std::log10 (firstRepeatLevel (frequency, highCut, lowCut) / firstRepeatLevel (frequency, 0.0f, 0.0f));
}
} // namespace

struct CornerCase
{
    const char* what;
    float highCut, lowCut;
    double cornerHz;
};

class FilterCorner : public ::testing::TestWithParam<CornerCase>
{
};

// Each repeat passes through the one-pole once, so at its corner the repeat is
// 3 dB down; an octave further into the stop band it is about 7 dB down, and
// an octave into the pass band it is within about 1 dB.
TEST_P (FilterCorner, TheRepeatIsThreeDecibelsDownAtTheCorner)
{
    const auto c = GetParam();
    const bool lowPass = c.highCut > 0.0f;
    const double atCorner = decibelsBelowOpen (c.cornerHz, c.highCut, c.lowCut);
    const double stopOctave = decibelsBelowOpen (lowPass ? 2.0 * c.cornerHz : 0.5 * c.cornerHz, c.highCut, c.lowCut);
    const double passOctave = decibelsBelowOpen (lowPass ? 0.5 * c.cornerHz : 2.0 * c.cornerHz, c.highCut, c.lowCut);

    EXPECT_NEAR (atCorner, -3.0, 0.6) << c.what;
    EXPECT_LT (stopOctave, -5.5) << c.what;
    EXPECT_GT (passOctave, -1.5) << c.what;
}

INSTANTIATE_TEST_SUITE_P (LoopFilters, FilterCorner,
                          ::testing::Values (CornerCase { "HighCut all the way: 500 Hz", 1.0f, 0.0f, 500.0 },
                                             CornerCase { "HighCut 0.5: 2 kHz", 0.5f, 0.0f, highCutFrequencyFor (0.5f) },
                                             CornerCase { "LowCut all the way: 500 Hz", 0.0f, 1.0f, 500.0 },
                                             CornerCase { "LowCut 0.25: 140 Hz", 0.0f, 0.25f, lowCutFrequencyFor (0.25f) }));

//==============================================================================
TEST (EngineTempoSync, WhatTheTransportDoesNotSayIsFilledIn)
{
    struct Case
    {
        Transport transport;
        float expectedSamples;
    };
    // A quarter note (index 15) at 44.1 kHz.
    const Case cases[] = {
        { { 120.0, 4.0 }, 22050.0f },
        { { std::nullopt, std::nullopt }, 22050.0f },  // nothing: 120 bpm, quarter-note beat
        { { 60.0, std::nullopt }, 44100.0f },          // no signature: quarter-note beat
        { { std::nullopt, 8.0 }, 44100.0f },           // no tempo: 120 bpm of eighths
    };
    for (const auto& c : cases)
    {
        EchoEngine engine;
        engine.setParameter (kMode, 1.0f);
        engine.setParameter (kDelayTime, 15.0f / 24.0f);
        engine.followTransport (c.transport);
        StereoBuffer buffer (64);
        engine.process (buffer.block (2, 2, 64));
        EXPECT_EQ (engine.getDelayLine().getTargetDelay(), c.expectedSamples);
    }
}

TEST (EngineTempoSync, ATempoOrSignatureThatMakesNoSenseKeepsTheDelay)
{
    EchoEngine engine;
    engine.setParameter (kMode, 1.0f);
    engine.setParameter (kDelayTime, 15.0f / 24.0f);
    StereoBuffer buffer (64);
    // 90 eighths a minute: a quarter note lasts 4/3 s. Neither the tempo nor
    // the beat is the fallback's, so falling back would move the delay.
    engine.followTransport ({ 90.0, 8.0 });
    engine.process (buffer.block (2, 2, 64));
    const float kept = 58800.0f;
    ASSERT_EQ (engine.getDelayLine().getTargetDelay(), kept);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Transport& t : { Transport { 0.0, 8.0 }, Transport { -90.0, 8.0 }, Transport { nan, 8.0 },
                                Transport { 90.0, 0.0 }, Transport { 90.0, nan } })
    {
        engine.followTransport (t);
        engine.process (buffer.block (2, 2, 64));
        EXPECT_EQ (engine.getDelayLine().getTargetDelay(), kept);
    }
}

//==============================================================================
TEST (EnginePipeline, PoisonedInputEntersAsSilenceAndEveryOutputIsWithinFullScale)
{
    EchoEngine poisoned, clean;
    for (auto* engine : { &poisoned, &clean })
    {
        engine->setParameter (kGain, 1.0f);  // +10 dB: the clip has work to do
        engine->setParameter (kDelayFeedback, 1.0f);
    }
    StereoBuffer a (4096), b (4096);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = 0.9f * std::sin (0.01f * (float) i);
        a.left[(size_t) i] = b.left[(size_t) i] = x;
        a.right[(size_t) i] = b.right[(size_t) i] = -x;
    }
    for (int i = 0; i < 4096; i += 97)
    {
        a.left[(size_t) i] = std::numeric_limits<float>::quiet_NaN();
        a.right[(size_t) i] = std::numeric_limits<float>::infinity();
        b.left[(size_t) i] = b.right[(size_t) i] = 0.0f;
    }
    poisoned.process (a.block (2, 2, 4096));
    clean.process (b.block (2, 2, 4096));

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    for (float s : a.left)
        ASSERT_TRUE (s >= -1.0f && s <= 1.0f);
}

TEST (EnginePipeline, ALongBlockSoundsLikeTheSameAudioInChunks)
{
    EchoEngine whole, pieces;
    const int length = EchoEngine::maxBlockChunk + 3616;
    StereoBuffer a (length), b (length);
    for (int i = 0; i < length; ++i)
        a.left[(size_t) i] = b.left[(size_t) i] = (i % 5000) < 50 ? 0.5f : 0.0f;

    whole.process (a.block (2, 2, length));
    pieces.process (b.block (2, 2, EchoEngine::maxBlockChunk));
    float* rest[2] = { b.left.data() + EchoEngine::maxBlockChunk, b.right.data() + EchoEngine::maxBlockChunk };
    pieces.process ({ rest, 2, 2, 2, 3616 });

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (EngineParameters, NonFiniteValuesAndUnknownIndicesAreNotTaken)
{
    EchoEngine engine;
    EXPECT_FALSE (engine.setParameter (kDelayFeedback, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (engine.setParameter (kGain, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE (engine.setParameter (numParameters, 0.5f));
    EXPECT_FALSE (engine.setParameter (-1, 0.5f));
    EXPECT_EQ (engine.getParameter (kDelayFeedback), parameterTable[kDelayFeedback].defaultValue);
    EXPECT_EQ (engine.getParameter (kGain), parameterTable[kGain].defaultValue);

    EXPECT_FALSE (engine.setSampleRate (0.5));
    EXPECT_FALSE (engine.setSampleRate (1.0e300));
    EXPECT_EQ (engine.getSampleRate(), 44100.0f);
}

//==============================================================================
TEST (EngineBypass, TheInputPassesAndTheEchoFadesOutAndBackInWithoutAJump)
{
    EchoEngine engine;
    engine.setParameter (kDryWet, 1.0f);  // fully wet: the echo and the input differ everywhere
    settle (engine);                      // a 100 ms echo: none comes back within one block
    StereoBuffer buffer (1024);
    for (int n = 0; n < 20; ++n)
    {
        for (int i = 0; i < 1024; ++i)
            buffer.left[(size_t) i] = buffer.right[(size_t) i] = 0.5f * std::sin (0.02f * (float) (n * 1024 + i));
        engine.process (buffer.block (2, 2, 1024));
    }

    // Bypassed, steady input: after the fade the output is the input exactly.
    std::vector<float> input (1024);
    for (int n = 0; n < 2; ++n)
    {
        for (int i = 0; i < 1024; ++i)
            input[(size_t) i] = buffer.left[(size_t) i] = buffer.right[(size_t) i] = 0.3f * std::sin (0.03f * (float) i);
        engine.processBypassed (buffer.block (2, 2, 1024));
        for (int i = n == 0 ? EchoEngine::bypassFadeSamples : 0; i < 1024; ++i)
            ASSERT_EQ (buffer.left[(size_t) i], input[(size_t) i]) << "block " << n << " sample " << i;
    }

    // Back again: the echo starts empty, so fully wet nothing of what played
    // before comes back: after the fade only the mix's own leak of the input
    // is left (the smoothing law stops a hair short of fully wet), below -100 dB.
    for (int i = 0; i < 1024; ++i)
        buffer.left[(size_t) i] = buffer.right[(size_t) i] = 0.3f * std::sin (0.03f * (float) i);
    engine.process (buffer.block (2, 2, 1024));
    EXPECT_NEAR (buffer.left[0], 0.3f * std::sin (0.0f), 0.01f);
    for (int i = 1; i < EchoEngine::bypassFadeSamples; ++i)
        ASSERT_LT (std::fabs (buffer.left[(size_t) i] - buffer.left[(size_t) i - 1]), 0.05f) << i;
    for (int i = EchoEngine::bypassFadeSamples; i < 1024; ++i)
        ASSERT_LT (std::fabs (buffer.left[(size_t) i]), 1.0e-5f) << i;
}

//==============================================================================
// A value whose smoothing step no longer changes it is at rest, wherever it
// stopped (the law can stall a few millionths short of its target): the
// block after it stopped must not be treated as moving, for every smoothed
// value. Each parameter is turned away, turned back, and followed until its
// value stays the same for a whole block.
namespace
{
struct SmoothedValue
{
    const char* what;
    int parameter;
    float away;
    double (*current) (const EchoEngine&);
    bool (*moved) (const EchoEngine::Motion&);
};

const SmoothedValue smoothedValues[] = {
    { "gain, from below", kGain, 0.5f, [] (const EchoEngine& e) { return (double) e.getGainCurrent(); }, [] (const EchoEngine::Motion& m) { return m.gain; } },
    { "gain, from above", kGain, 1.0f, [] (const EchoEngine& e) { return (double) e.getGainCurrent(); }, [] (const EchoEngine::Motion& m) { return m.gain; } },
    { "balance, from the left", kBalance, 0.2f, [] (const EchoEngine& e) { return (double) e.getBalanceCurrent(); }, [] (const EchoEngine::Motion& m) { return m.balance; } },
    { "balance, from the right", kBalance, 0.8f, [] (const EchoEngine& e) { return (double) e.getBalanceCurrent(); }, [] (const EchoEngine::Motion& m) { return m.balance; } },
    { "dry/wet, from dry", kDryWet, 0.2f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getDryWetCurrent(); }, [] (const EchoEngine::Motion& m) { return m.echo.dryWet; } },
    { "dry/wet, from wet", kDryWet, 0.8f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getDryWetCurrent(); }, [] (const EchoEngine::Motion& m) { return m.echo.dryWet; } },
    { "loop gain", kDelayFeedback, 0.9f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getFeedbackCurrent(); }, [] (const EchoEngine::Motion& m) { return m.echo.feedback; } },
    { "ping-pong", kPingPong, 0.7f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getPingPongCurrent(); }, [] (const EchoEngine::Motion& m) { return m.echo.pingPong; } },
    { "low-pass (HighCut)", kHighCut, 0.6f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getLowPassCoefficientL(); }, [] (const EchoEngine::Motion& m) { return m.echo.lowPass; } },
    { "high-pass (LowCut)", kLowCut, 0.6f, [] (const EchoEngine& e) { return (double) e.getDelayLine().getHighPassCoefficientL(); }, [] (const EchoEngine::Motion& m) { return m.echo.highPass; } },
    { "delay length", kDelayTime, 0.05f, [] (const EchoEngine& e) { return e.getDelayLine().getCurrentDelay(); }, [] (const EchoEngine::Motion& m) { return m.echo.delay; } },
};

// Blocks of silence until nothing moves any more (at most `limit` of them).
void runUntilAtRest (EchoEngine& engine, StereoBuffer& buffer, int limit)
{
    for (int i = 0; i < limit; ++i)
    {
        std::fill (buffer.left.begin(), buffer.left.end(), 0.0f);
        std::fill (buffer.right.begin(), buffer.right.end(), 0.0f);
        engine.process (buffer.block (2, 2, (int) buffer.left.size()));
        if (! engine.getLastMotion().any())
            return;
    }
}
} // namespace

TEST (EngineSmoothing, AValueThatAStepNoLongerChangesIsAtRest)
{
    for (const auto& value : smoothedValues)
    {
        EchoEngine engine;
        engine.setSampleRate (48000.0);
        StereoBuffer buffer (4096);
        // A sound first: until it, a fresh engine stands on every target.
        buffer.left[0] = 1.0e-3f;
        engine.process (buffer.block (2, 2, 4096));
        runUntilAtRest (engine, buffer, 1000);
        ASSERT_FALSE (engine.getLastMotion().any()) << value.what;

        const float home = engine.getParameter (value.parameter);
        engine.setParameter (value.parameter, value.away);
        engine.process (buffer.block (2, 2, 4096));
        ASSERT_TRUE (value.moved (engine.getLastMotion())) << value.what;
        for (int i = 0; i < 3; ++i)
            engine.process (buffer.block (2, 2, 4096));
        engine.setParameter (value.parameter, home);

        // Until a whole block leaves the value where it was.
        double before = value.current (engine);
        bool stopped = false;
        for (int i = 0; i < 1000 && ! stopped; ++i)
        {
            engine.process (buffer.block (2, 2, 4096));
            stopped = value.current (engine) == before;
            before = value.current (engine);
        }
        ASSERT_TRUE (stopped) << value.what;

        engine.process (buffer.block (2, 2, 4096));
        EXPECT_FALSE (value.moved (engine.getLastMotion())) << value.what << " stopped at " << before;
        EXPECT_FALSE (engine.getLastMotion().any()) << value.what;
    }
}

//==============================================================================
// Once the echo has died away, a silent input skips the loop: the same bits
// as the full path, through silence, sound and silence again, a lone sample,
// a parameter turned in the silence, in every layout, with the loop dying
// away (feedback 50 %) and ringing for ever (110 %).
namespace
{
struct ShortcutCase
{
    int ins, outs;
    float feedback;
};

class SilenceShortcut : public ::testing::TestWithParam<ShortcutCase>
{
};
} // namespace

TEST_P (SilenceShortcut, GivesTheFullPathsBits)
{
    const auto c = GetParam();
    EchoEngine shortcut, full;
    full.setSilenceShortcut (false);
    for (auto* engine : { &shortcut, &full })
    {
        engine->setSampleRate (48000.0);
        engine->setParameter (kMode, 0.0f);           // short: 5 to 100 ms
        engine->setParameter (kDelayTime, 0.5003f);   // 2521.37 samples: the fraction reads the older neighbour too
        engine->setParameter (kDelayFeedback, c.feedback);
        engine->setParameter (kHighCut, 0.5f);
        engine->setParameter (kPingPong, 0.3f);
    }

    StereoBuffer a (4096), b (4096);
    int skipped = 0, skippedAfterSound = 0;
    bool soundPlayed = false;
    // One block of `size` frames through both engines, sound (x) and a lone
    // click on the left at `clickAt` as asked: true when both give the same
    // bits (and the full path took no shortcut).
    const auto play = [&] (int size, float (*x) (int), int clickAt = -1) {
        for (int i = 0; i < size; ++i)
        {
            a.left[(size_t) i] = b.left[(size_t) i] = x (i);
            a.right[(size_t) i] = b.right[(size_t) i] = -0.5f * x (i);
        }
        if (clickAt >= 0)
            a.left[(size_t) clickAt] = b.left[(size_t) clickAt] = 0.25f;
        soundPlayed = soundPlayed || clickAt >= 0 || x (0) != 0.0f;

        shortcut.process (a.block (c.ins, c.outs, size));
        full.process (b.block (c.ins, c.outs, size));
        skipped += shortcut.lastBlockPassedSilence() ? 1 : 0;
        skippedAfterSound += soundPlayed && shortcut.lastBlockPassedSilence() ? 1 : 0;
        return std::memcmp (a.left.data(), b.left.data(), sizeof (float) * (size_t) size) == 0
            && std::memcmp (a.right.data(), b.right.data(), sizeof (float) * (size_t) size) == 0
            && ! full.lastBlockPassedSilence();
    };
    const auto silence = [] (int) { return 0.0f; };
    const auto tone = [] (int i) { return 0.8f * std::sin (0.03f * (float) i); };

    TestRandom random (33);
    const auto someFrames = [&random] { return 1 + (int) (random.fraction() * 4095.0f); };
    for (int n = 0; n < 800; ++n)  // the delay glides onto its length, and all is silent
        ASSERT_TRUE (play (someFrames(), silence)) << "silence, block " << n;
    for (int n = 0; n < 40; ++n)
        ASSERT_TRUE (play (someFrames(), tone)) << "sound, block " << n;
    for (int n = 0; n < 400; ++n)
        ASSERT_TRUE (play (someFrames(), silence)) << "silence after sound, block " << n;
    // A click (the block's last frame), then silence one frame at a time past
    // the click's echo: the shortcut must wait for every place the read-out
    // can reach to be silent.
    ASSERT_TRUE (play (64, silence, 63));
    for (int n = 0; n < 3000; ++n)
        ASSERT_TRUE (play (1, silence)) << "a frame after the click, " << n;
    for (int n = 0; n < 300; ++n)
        ASSERT_TRUE (play (someFrames(), silence)) << "silence after the click, block " << n;
    // A parameter turned in the silence wakes the loop; it rests again after.
    for (auto* engine : { &shortcut, &full })
        engine->setParameter (kDryWet, 0.7f);
    for (int n = 0; n < 300; ++n)
        ASSERT_TRUE (play (someFrames(), silence)) << "silence after a turn, block " << n;

    // What the comparison stood on: the shortcut was taken before the sound,
    // and after it only where the echo dies away.
    EXPECT_GT (skipped - skippedAfterSound, 100);
    if (c.feedback < 0.9f)
        EXPECT_GT (skippedAfterSound, 500);
    else
        EXPECT_EQ (skippedAfterSound, 0) << "a loop above 100 % rings for ever";
}

INSTANTIATE_TEST_SUITE_P (LayoutsAndLoopGains, SilenceShortcut,
                          ::testing::Values (ShortcutCase { 2, 2, 0.5f }, ShortcutCase { 1, 2, 0.5f }, ShortcutCase { 1, 1, 0.5f },
                                             ShortcutCase { 2, 2, 1.0f }, ShortcutCase { 1, 2, 1.0f }, ShortcutCase { 1, 1, 1.0f }));

//==============================================================================
// The whole pipeline (input cleaning, balance, echo, output gain and clip, in
// one pass) two lanes at a time against one lane at a time: the same bits in
// every layout, through moving and resting values, stalled smoothers,
// silence and non-finite input.
TEST (EnginePipeline, TwoLanePassGivesTheOneLanePassBits)
{
    for (auto [ins, outs] : { std::pair { 2, 2 }, { 1, 2 }, { 1, 1 } })
    {
        EchoEngine twoLanes, oneLane;
        TestRandom random (2033);
        StereoBuffer a (8192), b (8192);
        for (int n = 0; n < 400; ++n)
        {
            if (n % 9 == 0 && n < 300)
            {
                const int index = (int) (random.fraction() * 9.0f) % numParameters;
                const float value = random.fraction();
                twoLanes.setParameter (index, value);
                oneLane.setParameter (index, value);
            }
            const int size = n >= 300 ? 8192 : 1 + (int) (random.fraction() * 3000.0f);
            const bool silent = n % 11 == 5;
            for (int i = 0; i < size; ++i)
            {
                const float x = silent ? 0.0f : 2.0f * random.fraction() - 1.0f;
                a.left[(size_t) i] = b.left[(size_t) i] = x;
                a.right[(size_t) i] = b.right[(size_t) i] = silent ? 0.0f : 1.5f * random.fraction() - 0.75f;
            }
            if (n == 40)
            {
                a.left[3] = b.left[3] = std::numeric_limits<float>::quiet_NaN();
                a.right[7] = b.right[7] = -std::numeric_limits<float>::infinity();
            }

            twoLanes.process (a.block (ins, outs, size));
            oneLane.processOneLane (b.block (ins, outs, size));
            ASSERT_EQ (std::memcmp (a.left.data(), b.left.data(), sizeof (float) * (size_t) size), 0) << ins << "/" << outs << " block " << n;
            ASSERT_EQ (std::memcmp (a.right.data(), b.right.data(), sizeof (float) * (size_t) size), 0) << ins << "/" << outs << " block " << n;
        }
    }
}

// A fresh start is a settled start: the first block of a new engine sounds as
// an engine that has long been running with the same settings; from then on
// every change glides.
namespace
{
constexpr int clickAt = 24000;  // 0.5 s at 48 kHz
constexpr int clickBlock = 512;

struct StartCase
{
    const char* what;
    std::vector<std::pair<int, float>> settings;
    int ins, outs;
    int expectedDelay;  // samples after the click that its first echo comes
};

EchoEngine& configured (EchoEngine& engine, const StartCase& c)
{
    engine.setSampleRate (rate);
    engine.followTransport ({ 90.0, 4.0 });
    for (auto [index, value] : c.settings)
        engine.setParameter (index, value);
    return engine;
}

// A click of 0.8 at 0.5 s, with the echo's time after it, in 512-sample blocks.
StereoBuffer renderClick (EchoEngine& engine, int ins, int outs, int length)
{
    StereoBuffer all (length);
    all.left[clickAt] = all.right[clickAt] = 0.8f;
    for (int start = 0; start < length; start += clickBlock)
    {
        float* channels[2] = { all.left.data() + start, all.right.data() + start };
        engine.process ({ channels, 2, ins, outs, std::min (clickBlock, length - start) });
    }
    return all;
}

// The first sample after the click that is not silent: where its first echo begins.
int firstEchoAfterClick (const std::vector<float>& output)
{
    for (size_t i = clickAt + 1; i < output.size(); ++i)
        if (std::fabs (output[i]) > 0.01f)
            return (int) i - clickAt;
    return -1;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::fabs (a[i] - b[i]));
    return largest;
}

float shortDelay (double seconds) { return (float) ((seconds - 0.005) / 0.095); }

void PrintTo (const StartCase& c, std::ostream* out) { *out << c.what; }
} // namespace

class FreshStart : public ::testing::TestWithParam<StartCase>
{
};

// The first echo lands to the sample where the settings put it, and the whole
// render is what an engine that ran silence until everything had settled
// gives (to the few millionths where the smoothing law stops short of a
// target that it approached over time).
TEST_P (FreshStart, SoundsAsAnEngineThatHasLongBeenRunningWithItsSettings)
{
    const auto& c = GetParam();
    const int length = clickAt + c.expectedDelay + 4800;

    EchoEngine fresh, running;
    configured (fresh, c);
    configured (running, c);
    settle (running);
    const auto heardFresh = renderClick (fresh, c.ins, c.outs, length);
    const auto heardRunning = renderClick (running, c.ins, c.outs, length);

    EXPECT_NEAR (fresh.getDelayLine().getCurrentDelay(), (double) c.expectedDelay, 0.01) << c.what;
    EXPECT_EQ (firstEchoAfterClick (heardFresh.left), c.expectedDelay) << c.what;
    EXPECT_LT (largestDifference (heardFresh.left, heardRunning.left), 1.0e-4f) << c.what;
    EXPECT_LT (largestDifference (heardFresh.right, heardRunning.right), 1.0e-4f) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Settings, FreshStart,
    ::testing::Values (
        StartCase { "the defaults: 100 ms in the medium range", {}, 2, 2, 4800 },
        StartCase { "short range, 80 ms, feedback and filters turned", { { kMode, 0.0f }, { kDelayTime, shortDelay (0.08) },
                      { kDelayFeedback, 0.8f }, { kHighCut, 0.6f }, { kLowCut, 0.3f }, { kDryWet, 0.8f }, { kGain, 0.8f } }, 2, 2, 3840 },
        StartCase { "long range, 2.5 s, balance to the left", { { kMode, 0.67f }, { kDelayTime, 0.75f }, { kBalance, 0.2f } }, 2, 2, 120000 },
        StartCase { "an eighth at 90 bpm in sync mode", { { kMode, 1.0f }, { kDelayTime, 12.0f / 24.0f } }, 2, 2, 16000 },
        StartCase { "mono in, stereo out, 100 ms in the short range", { { kMode, 0.0f }, { kDelayTime, 1.0f } }, 1, 2, 4800 },
        StartCase { "mono, 280 ms", { { kDelayTime, 0.2f }, { kDelayFeedback, 0.3f } }, 1, 1, 13440 }));

// Blocks of no samples, and of silence (a host reading the latency, a
// project's silent start), leave the start fresh: nothing has entered the
// loop, and the settings given after them are still taken at once.
TEST (FreshStartEdges, EmptyAndSilentBlocksLeaveTheStartFresh)
{
    EchoEngine engine;
    engine.setSampleRate (rate);
    StereoBuffer silence (1024);
    engine.process (silence.block (2, 2, 0));
    engine.process (silence.block (2, 2, 1024));
    engine.process (silence.block (1, 2, 1024));
    engine.setParameter (kDelayTime, 0.2f);  // 280 ms
    engine.setParameter (kGain, 0.8f);       // -10 dB
    const auto heard = renderClick (engine, 2, 2, clickAt + 20000);
    EXPECT_EQ (firstEchoAfterClick (heard.left), 13440);
    EXPECT_EQ (engine.getGainCurrent(), engine.getGainTarget());
}

TEST (FreshStartEdges, AStartBypassedSettlesAtTheFadeIntoTheBypass)
{
    EchoEngine engine;
    engine.setSampleRate (rate);
    engine.setParameter (kDelayTime, 0.2f);
    StereoBuffer block (512);
    block.left[3] = 0.5f;  // heard, through the fade into the bypass
    engine.processBypassed (block.block (2, 2, 512));
    block.left[3] = 0.0f;
    EXPECT_EQ (engine.getDelayLine().getCurrentDelay(), 13440.0);
    engine.processBypassed (block.block (2, 2, 512));
    engine.process (block.block (2, 2, 512));
    const auto heard = renderClick (engine, 2, 2, clickAt + 20000);
    EXPECT_EQ (firstEchoAfterClick (heard.left), 13440);
}

// Once audio has been processed, a new delay time glides: half a second after
// the change from 100 to 280 ms the echo is still well short of 280 ms, as
// the glide law puts it; a new loop gain is approached, not taken.
TEST (FreshStartEdges, AfterTheFirstAudioEveryChangeGlides)
{
    EchoEngine engine;
    engine.setSampleRate (rate);
    StereoBuffer block (512);
    block.left[0] = faintestSound;  // the first sound: from here on the engine runs
    engine.process (block.block (2, 2, 512));
    ASSERT_EQ (engine.getDelayLine().getCurrentDelay(), 4800.0);
    block.left[0] = 0.0f;

    engine.setParameter (kDelayTime, 0.2f);
    engine.setParameter (kDelayFeedback, 1.0f);
    engine.process (block.block (2, 2, 1));
    EXPECT_NEAR (engine.getDelayLine().getCurrentDelay(), 4800.0 + 0.00002 * 8640.0, 1.0e-6);
    EXPECT_NEAR (engine.getDelayLine().getFeedbackCurrent(), 0.55f + 0.005f * 0.55f, 1.0e-6f);

    // The glide from sample 513 to the click, and on to the echo's return:
    // it closes about 1 - e^(-n / 50000) of the gap in n samples.
    const auto heard = renderClick (engine, 2, 2, clickAt + 20000);
    const int echo = firstEchoAfterClick (heard.left);
    const double progress = 1.0 - std::exp (-(double) (clickAt - 513) / 50000.0);
    EXPECT_GT (echo, 4800 + (int) (progress * 8640.0));
    EXPECT_LT (echo, 13440 - 2000);
}
