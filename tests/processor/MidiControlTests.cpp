/*
 * Tests how the processor turns incoming MIDI control changes into parameter changes while it runs
 * a block. Each test gets a fresh fixture: one processor prepared at 48 kHz with 32-sample blocks,
 * and a HostListener whose recorded changes show what the host was told. Each test first sets
 * controller assignments in settings.midiMap, the channel filter or the learn state. It then runs
 * a block and checks the parameters, the map and the host's notifications.
 */
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace testing_support;

namespace
{
// Runs one short block carrying the given MIDI messages.
void runBlockWith (VelmorAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages)
{
    // The audio is silent stereo; each message gets its own sample position, 0, 1, 2 and so on, in
    // list order.
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    p.processBlock (block, midi);
}

// The channel is JUCE's 1-based number, 1 to 16.
juce::MidiMessage cc (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

class MidiControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.prepareToPlay (48000.0, 32);
        p.addListener (&host);
    }
    // host is declared after p and so is destroyed first; TearDown detaches it from p beforehand.
    void TearDown() override { p.removeListener (&host); }

    VelmorAudioProcessor p;
    HostListener host;
};
} // namespace

struct MappedCase
{
    // A parameter index, a controller value from 0 to 127, and the normalised value the parameter
    // should then hold.
    int parameter, value;
    float expected;
};

class MappedController : public MidiControl, public ::testing::WithParamInterface<MappedCase> {};

TEST_P (MappedController, SetsItsParameterAndTellsTheHost)
{
    const auto c = GetParam();
    // Assigns controller 20 to this case's parameter, so a single message must move it and be
    // reported to the host exactly once.
    p.settings.midiMap[(size_t) c.parameter] = 20;
    runBlockWith (p, { cc (1, 20, c.value) });
    EXPECT_NEAR (p.getParameter (c.parameter), c.expected, 0.0001);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].first, c.parameter);
}

// Dry/wet follows value / 127 linearly, so 64 gives about 0.504. Gain takes the square root of
// that, so 64 gives sqrt (0.504) ≈ 0.7099.
INSTANTIATE_TEST_SUITE_P (Values, MappedController,
                          ::testing::Values (MappedCase { kDryWet, 127, 1.0f }, MappedCase { kDryWet, 0, 0.0f },
                                             MappedCase { kDryWet, 64, 64.0f / 127.0f },
                                             MappedCase { kGain, 127, 1.0f }, MappedCase { kGain, 64, 0.7099f },
                                             MappedCase { kGain, 0, 0.0f }));

TEST_F (MidiControl, OneControllerCanDriveSeveralParameters)
{
    // Both parameters listen to controller 11, so one message moves both to full.
    p.settings.midiMap[kPingPong] = 11;
    p.settings.midiMap[kBalance] = 11;
    runBlockWith (p, { cc (5, 11, 127) });
    EXPECT_EQ (p.getParameter (kPingPong), 1.0f);
    EXPECT_EQ (p.getParameter (kBalance), 1.0f);
}

TEST_F (MidiControl, ChannelFilterPassesOnlyItsChannel)
{
    p.settings.midiMap[kDryWet] = 20;
    // With index 2 the channel 1 message is ignored and dry/wet keeps its starting 0.5; only the
    // channel 2 message moves it to 1.
    p.settings.idxMidiChannel = 2;
    runBlockWith (p, { cc (1, 20, 127) });  // status 0xB0
    EXPECT_EQ (p.getParameter (kDryWet), 0.5f);
    runBlockWith (p, { cc (2, 20, 127) });  // status 0xB1
    EXPECT_EQ (p.getParameter (kDryWet), 1.0f);

    p.settings.idxMidiChannel = -1;  // no channel chosen: nothing passes
    runBlockWith (p, { cc (1, 20, 0), cc (2, 20, 0), cc (16, 20, 0) });
    EXPECT_EQ (p.getParameter (kDryWet), 1.0f);
}

TEST_F (MidiControl, LearningAssignsTheControllerToTheTargetAndSetsIt)
{
    // Learning stores controller 30 as the mode's assignment and applies the value at once: 127
    // sets the mode to 1.0, which delayMode reads as modeSync.
    p.midiLearnActive = true;
    p.midiLearnTarget = kMode;
    runBlockWith (p, { cc (1, 30, 127) });
    EXPECT_EQ (p.settings.midiMap[kMode].load(), 30);
    EXPECT_EQ (p.getParameter (kMode), 1.0f);
    EXPECT_EQ (p.delayMode.load(), modeSync);
}

TEST_F (MidiControl, LearningGainKeepsTheLinearValue)
{
    // Gain is already mapped to controller 7 and is also the learn target, so one message is
    // handled twice and the parameter ends on the learnt, linear value.
    p.settings.midiMap[kGain] = 7;
    p.midiLearnActive = true;
    p.midiLearnTarget = kGain;
    runBlockWith (p, { cc (1, 7, 64) });
    EXPECT_EQ (p.getParameter (kGain), 64.0f / 127.0f);
    ASSERT_EQ (host.changes.size(), 2u);  // mapped (square root), then learnt (linear)
    EXPECT_NEAR (host.changes[0].second, 0.7099f, 0.0001);
}

TEST_F (MidiControl, ArmedWithoutATargetLearnsNothing)
{
    // With target -1 nothing is written: every entry keeps -1, its value on a fresh processor.
    p.midiLearnActive = true;
    p.midiLearnTarget = -1;
    runBlockWith (p, { cc (1, 30, 127) });
    for (const auto& entry : p.settings.midiMap)
        EXPECT_EQ (entry.load(), -1);
    EXPECT_TRUE (host.changes.empty());
}

TEST_F (MidiControl, OnlyControlChangesCount)
{
    // Every parameter is mapped to 64 and learning is armed, yet note, pitch-wheel, program,
    // aftertouch and pressure messages, several carrying 64, change nothing.
    for (auto& entry : p.settings.midiMap)
        entry = 64;
    p.midiLearnActive = true;
    p.midiLearnTarget = kDryWet;
    runBlockWith (p, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), juce::MidiMessage::noteOff (1, 64),
                       juce::MidiMessage::pitchWheel (1, 16383), juce::MidiMessage::programChange (1, 64),
                       juce::MidiMessage::aftertouchChange (1, 64, 127), juce::MidiMessage::channelPressureChange (1, 64) });
    EXPECT_TRUE (host.changes.empty());
    EXPECT_EQ (p.settings.midiMap[kDryWet].load(), 64);
}

TEST_F (MidiControl, MessagesApplyInBufferOrderBeforeTheAudio)
{
    p.settings.midiMap[kGain] = 7;
    juce::AudioBuffer<float> block (2, 64);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 64);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, 64);
    // With dry/wet at 0 the output is the input times the gain, so a first sample below 0.5 shows
    // the gain has moved; the later message, value 0, is the one that sticks.
    p.setParameter (kDryWet, 0.0f);
    juce::MidiBuffer midi;
    midi.addEvent (cc (1, 7, 127), 60);  // the position within the block does not matter
    midi.addEvent (cc (1, 7, 0), 61);
    p.processBlock (block, midi);
    EXPECT_EQ (p.getParameter (kGain), 0.0f);
    EXPECT_LT (block.getSample (0, 0), 0.5f);  // the gain was already moving down at sample 0
}

TEST_F (MidiControl, AfterUnlearnAllNothingMoves)
{
    p.settings.midiMap[kDryWet] = 20;
    p.settings.midiMap[kGain] = 21;
    // unlearnAll removes both assignments, so neither controller moves its parameter and the host
    // hears nothing.
    p.unlearnAll();
    runBlockWith (p, { cc (1, 20, 127), cc (1, 21, 0) });
    EXPECT_TRUE (host.changes.empty());
    EXPECT_EQ (p.getParameter (kDryWet), 0.5f);
}

TEST_F (MidiControl, AssignmentsOutsideTheControllerRangeNeverMatch)
{
    // Both values lie outside 0 to 127; the messages sent, controllers 72 (200 & 0x7f) and 123,
    // must match neither entry.
    p.settings.midiMap[kDryWet] = 200;
    p.settings.midiMap[kPingPong] = -5;
    runBlockWith (p, { cc (1, 200 & 0x7f, 127), cc (1, 123, 127) });
    EXPECT_TRUE (host.changes.empty());
}
