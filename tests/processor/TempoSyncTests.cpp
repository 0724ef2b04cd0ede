/*
 * Checks how sync mode turns a note index, the host's tempo and the time-signature denominator
 * into a delay target in samples. Each test sets the transport on a ScriptedPlayHead, puts a
 * processor into sync mode and runs a block, because processBlock is what reads the transport and
 * re-targets the delay. The tests cover the note table's plain, dotted and triplet steps, hosts
 * with no transport, no position or no signature, and invalid tempo or denominator values. The
 * last test covers leaving sync for a fixed mode.
 */
#include "ProcessorTestHelpers.h"

#include "dsp/TempoNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace selvane;
using namespace testing_support;

namespace
{
// Runs one empty block: it reads the transport and re-targets the delay.
void runEmptyBlock (VelmorAudioProcessor& p)
{
    // A zero-length stereo buffer lets processBlock read the transport and update the target
    // without rendering any audio.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
}

// Puts a processor into sync mode on the given transport (or none).
void startSynced (VelmorAudioProcessor& p, juce::AudioPlayHead* playHead, double rate, float delayTime)
{
    p.setPlayHead (playHead);
    p.prepareToPlay (rate, 512);
    p.setParameter (kMode, 1.0f);
    p.setParameter (kDelayTime, delayTime);
}

float syncedTarget (double rate, double bpm, int denominator, int noteIndex)
{
    VelmorAudioProcessor p;
    ScriptedPlayHead playHead;
    playHead.bpm = bpm;
    playHead.signature = juce::AudioPlayHead::TimeSignature { 4, denominator };
    // The note parameter is normalised over the table, so index n becomes n / 24: index 15 gives
    // 0.625 and index 12 gives 0.5.
    startSynced (p, &playHead, rate, (float) noteIndex / 24.0f);
    runEmptyBlock (p);
    return p.getDelayLine().getTargetDelay();
}
} // namespace

struct NoteCase
{
    double rate, bpm;
    int denominator;
    const char* note;
    float samples;
};

class TempoNoteDelay : public ::testing::TestWithParam<NoteCase> {};

TEST_P (TempoNoteDelay, FollowsTempoSignatureAndRate)
{
    const auto c = GetParam();
    int index = -1;
    // A name missing from the table leaves index at -1, and the assertion below stops the case.
    for (int i = 0; i < numTempoNotes; ++i)
        if (std::string (tempoNoteNames[(size_t) i]) == c.note)
            index = i;
    ASSERT_GE (index, 0);
    EXPECT_FLOAT_EQ (syncedTarget (c.rate, c.bpm, c.denominator, index), c.samples) << c.note;
}

// At 120 bpm in 4/4 a whole note lasts 2 s, so a 1/4 is 0.5 s (22050 samples at 44.1 kHz), a
// dotted 1/8 is 0.375 s and a 1/4 triplet is 1/3 s. A denominator of 8 doubles every length. The
// 60 and 40 bpm rows would come to 768000 and 576000 samples but expect 480000, so the target is
// held there.
INSTANTIATE_TEST_SUITE_P (
    Notes, TempoNoteDelay,
    ::testing::Values (NoteCase { 44100.0, 120.0, 4, "1/4", 22050.0f }, NoteCase { 44100.0, 120.0, 4, "1/8d", 16537.5f },
                       NoteCase { 44100.0, 120.0, 4, "2/1", 176400.0f }, NoteCase { 44100.0, 120.0, 4, "1/128", 689.0625f },
                       NoteCase { 44100.0, 120.0, 8, "1/4", 44100.0f }, NoteCase { 44100.0, 120.0, 4, "1/4t", 14700.0f },
                       NoteCase { 96000.0, 120.0, 4, "1/4", 48000.0f }, NoteCase { 96000.0, 60.0, 4, "2/1", 480000.0f },
                       NoteCase { 48000.0, 40.0, 4, "2/1", 480000.0f }, NoteCase { 48000.0, 300.0, 4, "1/128", 300.0f }));

TEST (TempoSync, TableRunsInGroupsOfPlainDottedAndTriplet)
{
    EXPECT_EQ (tempoNoteLengths[0], 1.0f / 128.0f);
    EXPECT_EQ (tempoNoteLengths[24], 2.0f);
    // 0.010416667 is 1/96, two thirds of slot 0's 1/128, so the third entry of each group is the
    // triplet.
    EXPECT_EQ (tempoNoteLengths[2], 0.010416667f);
    // The loop visits the group starts 0, 3, ..., 21. The i + 1 bound keeps slot 24, which has no
    // dotted partner, out of the check.
    for (int i = 0; i + 1 < numTempoNotes; i += 3)
        EXPECT_FLOAT_EQ (tempoNoteLengths[(size_t) i + 1], 1.5f * tempoNoteLengths[(size_t) i]) << tempoNoteNames[(size_t) i];
}

TEST (TempoSync, TempoChangeRetargetsAtTheNextBlockAndTheDelayGlides)
{
    VelmorAudioProcessor p;
    ScriptedPlayHead playHead;
    startSynced (p, &playHead, 44100.0, 0.625f);
    settle (p);
    EXPECT_EQ (p.getDelayLine().getCurrentDelay(), 22050.0);

    playHead.bpm = 60.0;
    // A tempo change alone leaves the target where it was, because the transport is only read
    // inside processBlock.
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), 22050.0f);
    juce::AudioBuffer<float> block (2, 50000);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), 44100.0f);
    // During the 50000-sample block the current delay covers about 63.2 % of the 22050-sample gap,
    // so it glides toward 44100 rather than jumping there.
    EXPECT_NEAR ((p.getDelayLine().getCurrentDelay() - 22050.0) / 22050.0, 0.632, 0.001);
}

TEST (TempoSync, WithoutATransportTheEchoFollows120BeatsIn4_4)
{
    VelmorAudioProcessor noPlayHead;
    // With no play head the fallback is 120 bpm in 4/4, so the 1/4 is 0.5 s, or 24000 samples at
    // 48 kHz.
    startSynced (noPlayHead, nullptr, 48000.0, 0.625f);
    runEmptyBlock (noPlayHead);
    EXPECT_EQ (noPlayHead.getDelayLine().getTargetDelay(), 24000.0f);

    VelmorAudioProcessor noPosition;
    ScriptedPlayHead silent;
    silent.hasPosition = false;
    startSynced (noPosition, &silent, 48000.0, 0.5f);  // index 12, "1/8"
    runEmptyBlock (noPosition);
    EXPECT_EQ (noPosition.getDelayLine().getTargetDelay(), 12000.0f);

    VelmorAudioProcessor noSignature;
    ScriptedPlayHead tempoOnly;
    tempoOnly.bpm = 60.0;
    // With a tempo but no signature, the 60 bpm is used and the beat stays a quarter, so the 1/4
    // lasts 1 s, or 48000 samples.
    tempoOnly.signature.reset();
    startSynced (noSignature, &tempoOnly, 48000.0, 0.625f);
    runEmptyBlock (noSignature);
    EXPECT_EQ (noSignature.getDelayLine().getTargetDelay(), 48000.0f);
}

TEST (TempoSync, NonsenseFromTheTransportKeepsThePreviousTarget)
{
    VelmorAudioProcessor p;
    ScriptedPlayHead playHead;
    // 90 bpm in 6/8: a quarter note is two eighths of 2/3 s. Neither the
    // tempo nor the beat is the fallback's, so falling back would move the delay.
    playHead.bpm = 90.0;
    playHead.signature = juce::AudioPlayHead::TimeSignature { 6, 8 };
    startSynced (p, &playHead, 44100.0, 0.625f);
    runEmptyBlock (p);
    const float kept = 58800.0f;
    ASSERT_EQ (p.getDelayLine().getTargetDelay(), kept);

    // Zero, negative, NaN and infinite tempos are each ignored, and the target from the last valid
    // transport stays.
    for (double bpm : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        playHead.bpm = bpm;
        runEmptyBlock (p);
        EXPECT_EQ (p.getDelayLine().getTargetDelay(), kept) << bpm;
    }
    playHead.bpm = 90.0;
    for (int denominator : { 0, -8 })
    {
        playHead.signature = juce::AudioPlayHead::TimeSignature { 6, denominator };
        runEmptyBlock (p);
        EXPECT_EQ (p.getDelayLine().getTargetDelay(), kept) << denominator;
    }
}

TEST (TempoSync, FixedModesDoNotReadTheTransport)
{
    VelmorAudioProcessor p;
    ScriptedPlayHead playHead;
    p.setPlayHead (&playHead);
    p.prepareToPlay (44100.0, 512);
    p.setParameter (kDelayTime, 0.5f);
    runEmptyBlock (p);
    // Mode is never set here, and DelayTime 0.5 gives the same 0.55 s that the medium mode gives
    // below, whatever the play head says.
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 0.55f * 44100.0f);

    p.setParameter (kMode, 1.0f);   // into sync
    runEmptyBlock (p);
    // 0.5 × 24 is note index 12, a 1/8. At the default transport that is 0.25 s, or 11025 samples.
    EXPECT_EQ (p.syncNoteIndex.load(), 12);
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), 11025.0f);
    p.setParameter (kMode, 0.33f);  // back to medium: the seconds apply again
    // No block runs before this check, so setting the parameter is itself enough to re-target the
    // delay.
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 0.55f * 44100.0f);
}
