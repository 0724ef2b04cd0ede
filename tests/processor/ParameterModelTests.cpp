/*
 * Checks VelmorAudioProcessor's parameter model: the nine-entry table with its names and defaults,
 * how setParameter treats bad indices and non-finite values, how the mode value picks a delay mode
 * and a time range, and how delay, gain and filter targets follow the parameters and the sample
 * rate. Each test builds a fresh processor. Tests that compare sample-based targets call
 * prepareToPlay first so the delay line has a rate. Host notifications are seen through a
 * HostListener that is added just before the calls under test and removed just after.
 */
#include "ProcessorTestHelpers.h"

#include "PluginIdentity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace selvane;
using namespace testing_support;

TEST (ParameterModel, NewInstanceIdentifiesItselfAsHostsExpect)
{
    VelmorAudioProcessor p;
    EXPECT_EQ (p.getName(), selvane::identity::name);
    EXPECT_EQ (p.getNumParameters(), 9);
    EXPECT_EQ (p.getParameters().size(), 9);
    // Defaults by parameter index. The exact EXPECT_EQ below means each stored value must be this
    // literal, bit for bit.
    const float defaults[] = { 0.0f, 0.5f, 0.33f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.9f };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (p.getParameterName (i), parameterTable[(size_t) i].name);
        EXPECT_EQ (p.getParameter (i), defaults[i]);
        EXPECT_EQ (p.getParameterDefaultValue (i), defaults[i]);
        // A maximum length of 100 is long enough for any whole name, so the result must match
        // getParameterName.
        EXPECT_EQ (p.getParameters()[i]->getName (100), p.getParameterName (i));
        EXPECT_EQ (p.getParameters()[i]->getValue(), defaults[i]);
    }
    EXPECT_EQ (p.getParameterText (kMode), "0.33");
    EXPECT_EQ (p.getParameters()[kMode]->getCurrentValueAsText(), "0.33");
    // A maximum length of 4 cuts the name to its first four characters.
    EXPECT_EQ (p.getParameters()[kDelayTime]->getName (4), "Dela");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "default");
    EXPECT_EQ (p.getProgramName (1), "other");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.silenceInProducesSilenceOut());
    // Channel names are the index counted from one, so index 1 reads "2".
    EXPECT_EQ (p.getInputChannelName (1), "2");
    EXPECT_EQ (p.getOutputChannelName (0), "1");
    // The default mode value 0.33 selects modeMedium, as in the ModeParameter case for 0.33.
    EXPECT_EQ (p.delayMode.load(), modeMedium);
    EXPECT_TRUE (p.editorNeedsRefresh.load());
}

TEST (ParameterModel, IndicesOutsideTheTableAreIgnored)
{
    VelmorAudioProcessor p;
    p.editorNeedsRefresh = false;
    // 9 is the parameter count, one past the last valid index.
    p.setParameter (9, 0.5f);
    p.setParameter (-1, 0.5f);
    EXPECT_FALSE (p.editorNeedsRefresh.load());
    EXPECT_EQ (p.getParameterName (9), "");
    EXPECT_EQ (p.getParameterText (9), "");
    EXPECT_EQ (p.getParameter (9), 0.0f);
    EXPECT_EQ (p.getParameterDefaultValue (-3), 0.0f);
}

TEST (ParameterModel, NonFiniteValuesNeverReachTheEngine)
{
    VelmorAudioProcessor p;
    // The delay line gets a rate here so its target delay and low-pass coefficient have values to
    // compare after the bad writes.
    p.prepareToPlay (44100.0, 512);
    const float targetDelay = p.getDelayLine().getTargetDelay();
    const float lowPass = p.getDelayLine().getLowPassCoefficientTarget();

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
        for (int i = 0; i < numParameters; ++i)
        {
            p.editorNeedsRefresh = false;
            // For NaN, +inf and -inf at every index, the stored value stays the default and the
            // refresh flag stays down, so the write is dropped rather than clamped.
            p.setParameter (i, bad);
            EXPECT_EQ (p.getParameter (i), parameterTable[(size_t) i].defaultValue) << i;
            EXPECT_FALSE (p.editorNeedsRefresh.load()) << i;
        }
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), targetDelay);
    EXPECT_EQ (p.getDelayLine().getLowPassCoefficientTarget(), lowPass);
    EXPECT_EQ (p.getGainTarget(), 1.0f);
}

TEST (ParameterModel, ValuesAreStoredUnchangedAndRaiseTheRefreshFlag)
{
    VelmorAudioProcessor p;
    p.editorNeedsRefresh = false;
    // Values outside 0..1 are stored as given, and the balance target takes the raw 1.7.
    p.setParameter (kBalance, 1.7f);
    EXPECT_EQ (p.getParameter (kBalance), 1.7f);
    EXPECT_EQ (p.getBalanceTarget(), 1.7f);
    EXPECT_TRUE (p.editorNeedsRefresh.load());
    p.setParameter (kPingPong, 2.0f);
    EXPECT_EQ (p.getParameter (kPingPong), 2.0f);
    // The ping-pong target, unlike the stored value, is clamped to 1.0.
    EXPECT_EQ (p.getDelayLine().getPingPongTarget(), 1.0f);
    p.setParameter (kDelayFeedback, 1.0f);
    // A feedback of 1.0 maps to a loop gain of 1.1, above unity.
    EXPECT_FLOAT_EQ (p.getDelayLine().getFeedbackTarget(), 1.1f);
}

// x is written to kMode; mode, minSeconds and maxSeconds are the expected delayMode and time
// range.
struct ModeCase
{
    float x;
    int mode;
    float minSeconds, maxSeconds;
};

class ModeParameter : public ::testing::TestWithParam<ModeCase> {};

TEST_P (ModeParameter, SetsModeAndRange)
{
    const auto c = GetParam();
    VelmorAudioProcessor p;
    p.setParameter (kMode, c.x);
    EXPECT_EQ (p.delayMode.load(), c.mode);
    EXPECT_EQ (p.modeMinSeconds.load(), c.minSeconds);
    EXPECT_EQ (p.modeMaxSeconds.load(), c.maxSeconds);
}

// 0.1, 0.33 and 0.5 give modes 0 to 2 with ranges 0.005–0.1 s, 0.1–1 s and 1–3 s. 0.9 gives mode 3
// but keeps the medium range, because sync keeps the range of the mode before it. -1e9, 1e30 and
// 1.4 all end in mode 1 with its range, which is the state a new instance already has.
INSTANTIATE_TEST_SUITE_P (Values, ModeParameter,
                          ::testing::Values (ModeCase { 0.1f, 0, 0.005f, 0.1f }, ModeCase { 0.33f, 1, 0.1f, 1.0f },
                                             ModeCase { 0.5f, 2, 1.0f, 3.0f }, ModeCase { 0.9f, 3, 0.1f, 1.0f },
                                             ModeCase { -1.0e9f, 1, 0.1f, 1.0f }, ModeCase { 1.0e30f, 1, 0.1f, 1.0f },
                                             ModeCase { 1.4f, 1, 0.1f, 1.0f }));

TEST (ParameterModel, SyncKeepsTheRangeOfTheModeBefore)
{
    VelmorAudioProcessor p;
    // Short mode is entered first so the sync mode that follows inherits the 0.005–0.1 s range.
    p.setParameter (kMode, 0.0f);
    p.setParameter (kMode, 1.0f);
    EXPECT_EQ (p.delayMode.load(), modeSync);
    EXPECT_EQ (p.modeMinSeconds.load(), 0.005f);
    EXPECT_EQ (p.modeMaxSeconds.load(), 0.1f);
}

TEST (ParameterModel, ModeChangeRecomputesTheDelayAndTellsTheHostOfParameterZero)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    p.setParameter (kDelayTime, 0.5f);
    // In medium mode, 0.5 maps to 0.1 + 0.5 × (1.0 − 0.1) = 0.55 s, or 24255 samples at 44.1 kHz.
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 0.55f * 44100.0f);

    HostListener host;
    p.addListener (&host);
    p.setParameter (kMode, 0.66f);  // medium to long
    p.removeListener (&host);

    // The same 0.5 is mapped again over the long range: 1 + 0.5 × (3 − 1) = 2 s.
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 2.0f * 44100.0f);
    ASSERT_EQ (host.changes.size(), 1u);
    // The host is told once, of index 0, with the delay time's unchanged value 0.5.
    EXPECT_EQ (host.changes[0], std::make_pair (0, 0.5f));
    EXPECT_EQ (p.getParameter (kDelayTime), 0.5f);
}

TEST (ParameterModel, LongestDelayAtHighRatesIsClampedToTheMemory)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (192000.0, 512);
    p.setParameter (kMode, 0.66f);
    p.setParameter (kDelayTime, 1.0f);
    // Long mode at full delay time would be 3 s, or 576000 samples at 192 kHz. The target is
    // clamped to 480000 instead.
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), 480000.0f);
}

TEST (ParameterModel, SyncModeDelayTimeSelectsANoteAndLeavesTheFixedDelayAlone)
{
    VelmorAudioProcessor p;
    p.setParameter (kMode, 1.0f);
    const float before = p.getDelayLine().getTargetDelay();
    // In sync mode the delay time picks note index 15, which is 0.625 × 24, and the fixed target
    // delay keeps its earlier value.
    p.setParameter (kDelayTime, 0.625f);
    EXPECT_EQ (p.syncNoteIndex.load(), 15);
    EXPECT_EQ (p.getDelayLine().getTargetDelay(), before);
    // The out-of-range 40.0 ends at note index 24, and the shown delay time in sync mode is 1.0 s.
    p.setParameter (kDelayTime, 40.0f);
    EXPECT_EQ (p.syncNoteIndex.load(), 24);
    EXPECT_EQ (p.getDelayTimeSeconds(), 1.0f);
}

TEST (ParameterModel, PrepareToPlayRecomputesRateDependentTargets)
{
    VelmorAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    EXPECT_NEAR (p.getDelayLine().getLowPassCoefficientTarget(), 0.05787f, 0.000005);
    EXPECT_NEAR (p.getDelayLine().getHighPassCoefficientTarget(), 0.997155f, 0.000005);
    // A default delay time of 0 in medium mode sits at the range minimum of 0.1 s, which is 4410
    // samples at 44.1 kHz and 1600 at 16 kHz.
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 4410.0f);

    p.prepareToPlay (16000.0, 512);
    EXPECT_NEAR (p.getDelayLine().getLowPassCoefficientTarget(), 0.001867f, 0.000001);
    EXPECT_FLOAT_EQ (p.getDelayLine().getTargetDelay(), 1600.0f);

    p.prepareToPlay (std::numeric_limits<double>::quiet_NaN(), 512);  // ignored
    p.prepareToPlay (0.0, 512);
    // Neither the NaN rate nor the zero rate replaces the last accepted rate of 16000.
    EXPECT_EQ (p.getCurrentSampleRate(), 16000.0f);
}

// Any positive rate a host may report leaves every engine value a number; a
// rate too small to mean anything (or too large for single precision) is
// refused like a non-positive one.
TEST (ParameterModel, AnyPositiveSampleRateKeepsTheEngineFinite)
{
    struct Case { double rate; float kept; };
    // rate is what the host reports and kept is the expected current rate. 1e-50, 0.5 and 1e300
    // are refused and leave a fresh instance's 44100, while 1.0, 1e9 and 8000 are taken as given.
    const Case cases[] = { { 1.0e-50, 44100.0f }, { 0.5, 44100.0f }, { 1.0e300, 44100.0f },
                           { 1.0, 1.0f }, { 1.0e9, 1.0e9f }, { 8000.0, 8000.0f } };
    for (const auto c : cases)
    {
        VelmorAudioProcessor p;
        // The delay time is set before prepareToPlay so the rate change must recompute a target
        // from an existing parameter.
        p.setParameter (kDelayTime, 0.7f);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getCurrentSampleRate(), c.kept) << c.rate;
        for (float mode : { 0.0f, 0.33f, 0.66f, 1.0f })
        {
            p.setParameter (kMode, mode);
            // The delay time is written again after each mode change so the target is recomputed
            // under that mode.
            p.setParameter (kDelayTime, 0.7f);
            const auto& line = p.getDelayLine();
            EXPECT_TRUE (std::isfinite (line.getTargetDelay())) << c.rate << " mode " << mode;
            EXPECT_TRUE (std::isfinite (line.getLowPassCoefficientTarget())) << c.rate;
            EXPECT_TRUE (std::isfinite (line.getHighPassCoefficientTarget())) << c.rate;
        }
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        // A unit impulse at the start of channel 0 drives the echo. The same buffer is processed
        // four times, so each block's output becomes the next block's input.
        buffer.setSample (0, 0, 1.0f);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
            p.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << c.rate;
    }
}

TEST (ParameterModel, DelayLineRefusesADelayThatIsNoNumber)
{
    EchoDelayLine line;
    line.setDelaySamples (2000.0f);
    // A NaN request is dropped, and the earlier 2000 stays the target.
    line.setDelaySamples (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (line.getTargetDelay(), 2000.0f);
}

TEST (ParameterModel, GainParameterMapsToLinearGain)
{
    VelmorAudioProcessor p;
    EXPECT_EQ (p.getGainTarget(), 1.0f);
    p.setParameter (kGain, 1.0f);
    // The expected values fit a level of 100·x − 90 dB. 1.0 gives +10 dB ≈ 3.1623, 0.0 gives −90
    // dB ≈ 3.162e-5, and the default 0.9 gives 0 dB = 1.0.
    EXPECT_NEAR (p.getGainTarget(), 3.1623f, 0.0001);
    p.setParameter (kGain, 0.0f);
    EXPECT_NEAR (p.getGainTarget(), 3.162e-5f, 1e-8);
    p.setParameter (kGain, -0.5f);
    // A negative value gives a gain of exactly zero rather than a level below −90 dB.
    EXPECT_EQ (p.getGainTarget(), 0.0f);
}

TEST (ParameterModel, DelayTimeSecondsShownPerMode)
{
    VelmorAudioProcessor p;
    p.setParameter (kDelayTime, 0.5f);
    // With delay time 0.5, short mode gives 0.005 + 0.5 × 0.095 = 0.0525 s, medium gives 0.55 s,
    // long gives 2.0 s, and sync shows 1.0 s.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0525f }, { 0.33f, 0.55f }, { 0.66f, 2.0f }, { 1.0f, 1.0f } };
    for (auto [mode, seconds] : cases)
    {
        p.setParameter (kMode, mode);
        EXPECT_FLOAT_EQ (p.getDelayTimeSeconds(), seconds) << "mode " << mode;
    }
}

TEST (ParameterModel, GesturesAndNotificationsReachTheHost)
{
    VelmorAudioProcessor p;
    HostListener host;
    p.addListener (&host);
    p.beginParameterChangeGesture (kDryWet);
    p.setParameterNotifyingHost (kDryWet, 0.8f);
    p.endParameterChangeGesture (kDryWet);
    // Index 12 lies outside the table, so no listener hears of it and only one change is recorded.
    p.setParameterNotifyingHost (12, 0.1f);
    p.removeListener (&host);

    // HostListener records a gesture end as -1 − index, so the begin and end of the same index
    // stay distinct even for index 0.
    EXPECT_EQ (host.gestures, (std::vector<int> { kDryWet, -1 - kDryWet }));
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0], std::make_pair ((int) kDryWet, 0.8f));
    EXPECT_EQ (p.getParameter (kDryWet), 0.8f);
}

// The processor's own answer is the VST 2.x one, 0, whichever format wraps
// it; the echo's tail, which the VST3 and CLAP clients tell their hosts,
// follows the settings and the rate.
TEST (ParameterModel, TheProcessorDeclaresNoTailAndTheEchoTailFollowsTheSettings)
{
    // The wrapper type applies only to the next instance built, and it is reset right after so
    // later tests get undefined instances.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    VelmorAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    p.prepareToPlay (48000.0, 512);
    const double at48k = p.getEchoTailSamples();
    EXPECT_GT (at48k, 4800.0);  // at least the first repeat of 100 ms
    p.prepareToPlay (96000.0, 512);
    // The tail is counted in samples, so doubling the rate roughly doubles it.
    EXPECT_NEAR (p.getEchoTailSamples() / at48k, 2.0, 0.1);
    p.setParameter (kDelayFeedback, 1.0f);  // a loop gain of 1.1
    // With a loop gain above one the echo never dies away, so its tail is infinite while
    // getTailLengthSeconds still answers 0.
    EXPECT_EQ (p.getEchoTailSamples(), std::numeric_limits<double>::infinity());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}
