/*
 * Drives the processor block by block and checks its output against worked numbers. The tests
 * cover how the balance stage splits or folds the input, where and how loud the first echo lands,
 * and how output gain glides and clips. They also check that a long block matches the same audio
 * split in two, that non-finite input leaves no trace, how the scope copy is kept, and which bus
 * layouts are accepted. Further tests feed out-of-range parameters, use the host's bypass, and
 * check the first echo of a fresh instance whose settings came as parameters or as restored state.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace selvane;
using namespace testing_support;

namespace
{
juce::AudioBuffer<float> constantBlock (int channels, int samples, std::initializer_list<float> values)
{
    // Channel c is filled with the c-th value; values past the channel count are ignored.
    juce::AudioBuffer<float> buffer (channels, samples);
    int c = 0;
    for (float v : values)
        if (c < channels)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c++), v, samples);
    return buffer;
}

// Dry only, no loop: the output is the balanced input times the output gain.
void makeDryOnly (VelmorAudioProcessor& p)
{
    p.setParameter (kDryWet, 0.0f);
    p.setParameter (kDelayFeedback, 0.0f);
}

void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // On the first mismatch these ASSERTs return from this helper only; the failure is recorded
    // and the calling test goes on.
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

} // namespace

// One row: the input channel count, the balance parameter, the constant levels on input channels 0
// and 1, and the left and right levels expected once the balance has settled.
struct BalanceCase
{
    int inputs;
    float balance, in0, in1, left, right;
};

class BalanceStage : public ::testing::TestWithParam<BalanceCase> {};

TEST_P (BalanceStage, SplitsOrFoldsTheInput)
{
    const auto c = GetParam();
    VelmorAudioProcessor p;
    setLayout (p, c.inputs, 2);
    p.prepareToPlay (48000.0, 4096);
    makeDryOnly (p);
    p.setParameter (kBalance, c.balance);
    settle (p);

    auto block = constantBlock (2, 4096, { c.in0, c.in1 });
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    // the balance comes to rest within a few millionths of its target
    EXPECT_NEAR (block.getSample (0, 4095), c.left, 2.0e-5);
    EXPECT_NEAR (block.getSample (1, 4095), c.right, 2.0e-5);
}

// Stereo at 0.5 passes 0.5 and 0.25 unchanged; at 0 both sides sum to 0.75 on the left, and at 1
// they sum to 0.75 on the right. A mono input of 1.0 at balance 0.25 gives full level left and
// half level right, mirrored at 0.75.
INSTANTIATE_TEST_SUITE_P (Positions, BalanceStage,
                          ::testing::Values (BalanceCase { 2, 0.5f, 0.5f, 0.25f, 0.5f, 0.25f },
                                             BalanceCase { 2, 0.0f, 0.5f, 0.25f, 0.75f, 0.0f },
                                             BalanceCase { 2, 1.0f, 0.5f, 0.25f, 0.0f, 0.75f },
                                             BalanceCase { 1, 0.25f, 1.0f, 0.0f, 1.0f, 0.5f },
                                             BalanceCase { 1, 0.75f, 1.0f, 0.0f, 0.5f, 1.0f }));

TEST (BlockProcessing, ImpulseEchoesWhereTheDelayTimeSaysInEveryLayout)
{
    for (auto [ins, outs] : { std::pair { 2, 2 }, std::pair { 1, 2 }, std::pair { 1, 1 } })
    {
        VelmorAudioProcessor p;
        setLayout (p, ins, outs);
        p.prepareToPlay (48000.0, 8192);
        p.setParameter (kMode, 0.0f);        // short: 5..100 ms
        p.setParameter (kDelayTime, 0.5f);   // 52.5 ms = 2520 samples
        settle (p, 2);

        juce::AudioBuffer<float> block (2, 8192);
        block.clear();
        // A single full-scale impulse at the first left sample; the 8192-sample block is longer
        // than the 2520-sample delay, so the first echo falls inside it.
        block.setSample (0, 0, 1.0f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        EXPECT_EQ (loudestSample (block, 0, 100), 2520) << ins << " in, " << outs << " out";
        // loop gain 0.55 through the default filters at 48 kHz (high-pass 0.99739, low-pass 1 - 0.07296)
        EXPECT_NEAR (block.getSample (0, 2520), 0.55f * 0.99739f * 0.92704f, 0.001);
    }
}

TEST (BlockProcessing, OutputGainGlidesWithinTheBlockAndSnapsOnlyBetweenBlocks)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 1000);
    makeDryOnly (p);
    settle (p);
    p.setParameter (kGain, 0.5f);  // -40 dB = 0.01

    auto block = constantBlock (2, 1000, { 1.0f, 1.0f });
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    // The fraction of the way from 1.0 to 0.01 covered by sample 199, the 200th of the block.
    // 0.633 matches 1 - 1/e, the share an exponential glide with a 200-sample time constant (about
    // 4.2 ms at 48 kHz) covers by then.
    const float covered = (1.0f - block.getSample (0, 199)) / (1.0f - 0.01f);
    EXPECT_NEAR (covered, 0.633f, 0.002);
    EXPECT_EQ (block.getSample (0, 999), block.getSample (1, 999));
    // Still above the 0.01 target at the last sample, so the gain did not jump to its target
    // within the block.
    EXPECT_GT (block.getSample (0, 999), 0.01f);
}

TEST (BlockProcessing, OutputIsClippedToFullScale)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    makeDryOnly (p);
    p.setParameter (kGain, 0.96f);  // +6 dB, about 2.0
    settle (p);
    auto block = constantBlock (2, 512, { 0.8f, -0.8f });
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    // 0.8 times 2.0 is 1.6; it and -1.6 must come out exactly at full scale.
    EXPECT_EQ (block.getSample (0, 511), 1.0f);
    EXPECT_EQ (block.getSample (1, 511), -1.0f);
}

TEST (BlockProcessing, LongBlocksAreProcessedWholeLikeTheSameAudioInShorterBlocks)
{
    // Both instances get the same settings and no settle, so their gains glide identically from
    // the same start.
    VelmorAudioProcessor whole, split;
    for (auto* p : { &whole, &split })
    {
        p->prepareToPlay (48000.0, 20000);
        p->setParameter (kMode, 0.0f);
        p->setParameter (kGain, 0.8f);
    }

    juce::AudioBuffer<float> input (2, 20000);
    for (int i = 0; i < 20000; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, 0.5f * std::sin (0.003f * (float) i * (float) (c + 1)));

    juce::AudioBuffer<float> a (input), b (input);
    juce::MidiBuffer midi;
    whole.processBlock (a, midi);

    // 16384 plus 3616 makes the same 20000 samples, which the split instance sees as two
    // consecutive blocks.
    juce::AudioBuffer<float> first (2, 16384), second (2, 20000 - 16384);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom (c, 0, b, c, 0, 16384);
        second.copyFrom (c, 0, b, c, 16384, 20000 - 16384);
    }
    split.processBlock (first, midi);
    split.processBlock (second, midi);
    for (int c = 0; c < 2; ++c)
    {
        b.copyFrom (c, 0, first, c, 0, 16384);
        b.copyFrom (c, 16384, second, c, 0, 20000 - 16384);
    }
    expectSameSamples (a, b);
    // Guards against a pass in which neither instance changed the audio at all.
    EXPECT_NE (a.getSample (0, 19999), input.getSample (0, 19999));
}

TEST (BlockProcessing, NonFiniteInputIsTreatedAsSilence)
{
    VelmorAudioProcessor poisoned, clean;
    juce::MidiBuffer midi;
    for (auto* p : { &poisoned, &clean })
    {
        p->prepareToPlay (48000.0, 512);
        p->setParameter (kMode, 0.0f);
        // Full feedback keeps whatever enters the loop circulating, so a NaN or infinity that
        // reached the delay line would still show in later blocks.
        p->setParameter (kDelayFeedback, 1.0f);
    }

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> a (2, 512);
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                a.setSample (c, i, 0.3f * std::sin (0.02f * (float) (block * 512 + i)));
        juce::AudioBuffer<float> b (a);
        // Block 3 poisons one sample per channel in one instance and puts zero at the same places
        // in the other; every block, before and after, must then match exactly.
        if (block == 3)
        {
            a.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());
            a.setSample (1, 200, std::numeric_limits<float>::infinity());
            b.setSample (0, 17, 0.0f);
            b.setSample (1, 200, 0.0f);
        }
        poisoned.processBlock (a, midi);
        clean.processBlock (b, midi);
        expectSameSamples (a, b);
    }
}

TEST (BlockProcessing, ScopeKeepsTheStartOfTheFinalOutput)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.scopeShown = true;  // as an open editor has it
    juce::MidiBuffer midi;

    auto block = constantBlock (2, 100, { 0.3f, -0.2f });
    p.processBlock (block, midi);
    EXPECT_EQ (p.scopeNumSamples.load(), 100);
    // The scope holds exactly what processBlock left in the buffer, after gain and clipping,
    // sample for sample.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ (p.scopeBuffers[0][(size_t) i].load(), block.getSample (0, i));
        ASSERT_EQ (p.scopeBuffers[1][(size_t) i].load(), block.getSample (1, i));
    }

    auto big = constantBlock (2, 2000, { 0.1f, 0.1f });
    p.processBlock (big, midi);
    // A 2000-sample block leaves 512 samples in the scope, the first 512 of the output, as sample
    // 511 shows.
    EXPECT_EQ (p.scopeNumSamples.load(), 512);
    EXPECT_EQ (p.scopeBuffers[0][511].load(), big.getSample (0, 511));

    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_EQ (p.scopeNumSamples.load(), 0);
}

TEST (BlockProcessing, MonoOutputLeavesTheRightScopeUntouched)
{
    VelmorAudioProcessor p;
    setLayout (p, 1, 1);
    p.prepareToPlay (48000.0, 512);
    p.scopeShown = true;
    auto block = constantBlock (1, 300, { 0.5f });
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (p.scopeNumSamples.load(), 300);
    EXPECT_EQ (p.scopeBuffers[0][10].load(), block.getSample (0, 10));
    EXPECT_NE (p.scopeBuffers[0][10].load(), 0.0f);
    // With one output channel, the right scope is never written and stays at zero.
    for (const auto& s : p.scopeBuffers[1])
        ASSERT_EQ (s.load(), 0.0f);
}

// With no editor to show it, nothing is spent on the scope: it keeps what it
// last held, and takes the output again once an editor shows it.
TEST (BlockProcessing, ScopeIsKeptOnlyWhileAnEditorShowsIt)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    auto unseen = constantBlock (2, 100, { 0.3f, -0.2f });
    p.processBlock (unseen, midi);
    // A fresh instance reports 512 samples, all zero, when no editor shows the scope; the
    // 100-sample block was not copied.
    EXPECT_EQ (p.scopeNumSamples.load(), 512);
    for (const auto& channel : p.scopeBuffers)
        for (const auto& s : channel)
            ASSERT_EQ (s.load(), 0.0f);

    p.scopeShown = true;
    auto seen = constantBlock (2, 100, { 0.3f, -0.2f });
    p.processBlock (seen, midi);
    EXPECT_EQ (p.scopeNumSamples.load(), 100);
    EXPECT_EQ (p.scopeBuffers[0][50].load(), seen.getSample (0, 50));
    EXPECT_NE (p.scopeBuffers[0][50].load(), 0.0f);
}

TEST (BlockProcessing, MidiBufferIsEmptyAfterEveryBlock)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    p.processBlock (block, midi);
    // The processor empties the MIDI buffer it was handed, so no event is left in it after the
    // call.
    EXPECT_TRUE (midi.isEmpty());
}

TEST (BlockProcessing, LayoutsOfferedAreTheThreeAndNoOther)
{
    VelmorAudioProcessor p;
    auto supports = [&p] (int ins, int outs) { return p.checkBusesLayoutSupported (busesLayout (ins, outs)); };
    EXPECT_TRUE (supports (2, 2));
    EXPECT_TRUE (supports (1, 2));
    EXPECT_TRUE (supports (1, 1));
    // Stereo in with mono out, and any count above two, are refused.
    EXPECT_FALSE (supports (2, 1));
    EXPECT_FALSE (supports (3, 3));
}

TEST (BlockProcessing, ParametersFarOutOfRangeNeverMakeTheOutputNonFinite)
{
    // What a misbehaving VST 2.x host can send: values no mapping was made for.
    const std::pair<int, float> hostile[] = { { kGain, 10.0f },
                                              { kDelayFeedback, 3.0e38f },
                                              { kBalance, -std::numeric_limits<float>::max() },
                                              { kPingPong, 1.0e30f } };
    VelmorAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    for (auto [index, value] : hostile)
        p.setParameter (index, value);

    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block)
    {
        // Every third block is silent on the left, so the output is checked both with and without
        // input on that side.
        auto buffer = constantBlock (2, 512, { block % 3 == 0 ? 0.0f : 0.7f, -0.4f });
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const float s = buffer.getSample (c, i);
                ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= 1.0f) << "block " << block << ": " << s;
            }
    }

    // ... and the instance recovers once sensible values return
    p.setParameter (kGain, 0.9f);
    p.setParameter (kDelayFeedback, 0.0f);
    p.setParameter (kBalance, 0.5f);
    p.setParameter (kDryWet, 0.0f);
    // Gain 0.9 is 0 dB on the scale the other tests show (0.5 is -40 dB and 0.96 is +6 dB, so 100
    // dB per unit). With dry only, 0.25 in should therefore come out as 0.25 once the hostile
    // state has passed, over 400 blocks or about 4.3 s.
    for (int block = 0; block < 400; ++block)
    {
        auto buffer = constantBlock (2, 512, { 0.25f, 0.25f });
        p.processBlock (buffer, midi);
        if (block == 399)
            EXPECT_NEAR (buffer.getSample (0, 511), 0.25f, 1.0e-3);
    }
}

// The host's bypass: the input passes as it came (a mono input on both sides
// of a stereo output) once the fade into it is over, and processing resumes
// with an empty echo.
TEST (BlockProcessing, BypassPassesTheInputOnEverySideAndResumesEmpty)
{
    VelmorAudioProcessor p;
    // Mono in, stereo out: the bypassed right channel must receive a copy of the input.
    testing_support::setLayout (p, 1, 2);
    p.prepareToPlay (48000.0, 1024);
    p.setParameter (kDelayFeedback, 0.9f);

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    const auto fill = [&] {
        // Only channel 0 gets the signal; clearing first also zeroes the right channel, so
        // anything on it afterwards was written by the processor.
        buffer.clear();
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    };
    for (int block = 0; block < 200; ++block)  // the echo memory fills
    {
        fill();
        p.processBlock (buffer, midi);
    }

    fill();
    p.processBlockBypassed (buffer, midi);  // fades from the echo into the input
    fill();
    // The second bypassed block, past the fade, must equal the input exactly.
    p.processBlockBypassed (buffer, midi);
    for (int i = 0; i < 1024; ++i)
    {
        const float input = 0.5f * std::sin (0.05f * (float) i);
        ASSERT_EQ (buffer.getSample (0, i), input) << i;
        ASSERT_EQ (buffer.getSample (1, i), input) << "the right side, " << i;
    }

    // Back: before the first echo (0.1 s = 4800 samples) only the dry input sounds.
    fill();
    // Any echo inside this 1024-sample block would have to come from memory kept through bypass,
    // since a fresh echo cannot arrive yet.
    p.processBlock (buffer, midi);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.5f * std::sin (0.05f * (float) i), 1.0e-4f) << "echoes came back, " << i;
}

//==============================================================================
// A fresh instance sounds from its first block as one that has long been
// running with its settings, however they came: set as parameters, restored
// from a host's state, at a rate given after them. A state restored while
// audio runs glides as before.
namespace
{
constexpr double freshRate = 48000.0;
constexpr int clickAt = 24000;  // 0.5 s

// A state saying short mode, 80 ms (3840 samples at 48 kHz), loop gain 0.33.
juce::MemoryBlock shortEchoState()
{
    VelmorAudioProcessor source;
    source.setParameter (kMode, 0.0f);
    // Inverts the short-mode mapping of 5 to 100 ms: (0.08 - 0.005) / 0.095 is about 0.789, and 5
    // + 0.789 × 95 = 80 ms.
    source.setParameter (kDelayTime, (0.08f - 0.005f) / 0.095f);
    source.setParameter (kDelayFeedback, 0.3f);
    // The serialized state of a separate instance, so only restoring it can bring these settings
    // into the instance under test.
    return stateOf (source);
}
} // namespace

TEST (FreshStart, TheFirstEchoLandsWhereTheSettingsPutItHoweverTheyCame)
{
    struct Case
    {
        const char* what;
        std::function<void (VelmorAudioProcessor&)> before;
        // The expected delay from the click to its first echo, in samples at 48 kHz: 4800 is 100
        // ms, 13440 is 280 ms and 3840 is 80 ms.
        int expectedDelay;
    };
    const auto state = shortEchoState();
    const Case cases[] = {
        { "the defaults: 100 ms", [] (VelmorAudioProcessor& p) { p.prepareToPlay (freshRate, 512); }, 4800 },
        { "parameters: 280 ms", [] (VelmorAudioProcessor& p) {
              p.prepareToPlay (freshRate, 512);
              p.setParameter (kDelayTime, 0.2f);
          }, 13440 },
        { "a state restored before the first block", [&state] (VelmorAudioProcessor& p) {
              p.prepareToPlay (freshRate, 512);
              p.setStateInformation (state.getData(), (int) state.getSize());
          }, 3840 },
        { "a state restored before the host gives its rate", [&state] (VelmorAudioProcessor& p) {
              p.setStateInformation (state.getData(), (int) state.getSize());
              // The state arrives first, and a rate of 44100 comes before the final 48000, so the
              // delay must be worked out again for the rate that stays.
              p.prepareToPlay (44100.0, 512);
              p.prepareToPlay (freshRate, 512);
          }, 3840 },
    };
    for (const auto& c : cases)
    {
        VelmorAudioProcessor p;
        c.before (p);
        // clickAt + 16000 leaves 16000 samples past the click, more than the 13440 of the longest
        // case.
        EXPECT_EQ (testing_support::firstEcho (testing_support::clickThrough (p, clickAt, clickAt + 16000), clickAt), c.expectedDelay) << c.what;
    }
}

TEST (FreshStart, AStateRestoredWhileAudioRunsGlides)
{
    const auto state = shortEchoState();
    VelmorAudioProcessor p;
    p.prepareToPlay (freshRate, 512);
    p.setParameter (kDelayTime, 0.2f);  // 280 ms
    juce::AudioBuffer<float> faint (2, 512);
    faint.clear();
    faint.setSample (0, 0, faintestSound);  // heard: from here on the instance runs
    juce::MidiBuffer midi;
    p.processBlock (faint, midi);

    // Restored after audio has run, so the delay glides from 280 ms toward 80 ms instead of
    // jumping.
    p.setStateInformation (state.getData(), (int) state.getSize());
    const int echo = testing_support::firstEcho (testing_support::clickThrough (p, clickAt, clickAt + 16000), clickAt);
    // 3840 + 2000 samples is about 122 ms. An echo later than that means the delay had not jumped
    // to 80 ms, and one before 13440 means it had already begun to move.
    EXPECT_GT (echo, 3840 + 2000) << "the delay is still gliding down from 280 ms";
    EXPECT_LT (echo, 13440);
}
