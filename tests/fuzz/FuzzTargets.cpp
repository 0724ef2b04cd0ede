/*
 * Three fuzz entry points drive a fresh processor with bytes from the fuzzer: a saved state to
 * restore, MIDI blocks with their settings, and a sequence of host calls. Input turns the bytes
 * into values and answers 0 once they run out, so every input decodes to a complete run. Each
 * audio block goes through runBlock, which fills a continuous sine, processes it and checks the
 * output and the parameters; any broken rule ends in fail, which aborts. Each run ends by saving
 * the state and checking that a fresh instance saves the same bytes.
 */
#include "FuzzTargets.h"

#include "state/StateDocument.h"
#include "tests/processor/ProcessorTestHelpers.h"
#include "plugin/VelmorAudioProcessor.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace selvane;

namespace selvane::fuzz
{
namespace
{
// Prints the broken rule with a number that helps locate it, then aborts so the fuzzing driver
// records the input as a crash.
[[noreturn]] void fail (const char* what, double detail = 0.0)
{
    std::fprintf (stderr, "fuzz invariant broken: %s (%g)\n", what, detail);
    std::abort();
}

// Reads the input front to back; past its end every read answers 0.
class Input
{
public:
    Input (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool empty() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }
    // Wider reads consume two or four bytes through byte(), so near the end the missing bytes
    // count as 0.
    std::uint16_t u16() noexcept { return (std::uint16_t) (byte() | (byte() << 8)); }
    std::uint32_t u32() noexcept { return (std::uint32_t) u16() | ((std::uint32_t) u16() << 16); }

    // Any bit pattern: NaNs, infinities, subnormals and huge values included.
    float anyFloat() noexcept
    {
        const auto bits = u32();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    const std::uint8_t* rest (std::size_t& n) noexcept
    {
        n = size - std::min (position, size);
        const auto* p = data + std::min (position, size);
        position = size;
        return p;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

struct Layout { int ins, outs; };
// Stereo, mono in to stereo out, and mono; the fuzzers pick one with a byte modulo 3.
constexpr Layout layouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };

void setLayout (VelmorAudioProcessor& p, Layout layout)
{
    // A refusal aborts with ins × 10 + outs as its detail, so {1, 2} reports 12.
    if (! p.setBusesLayout (testing_support::busesLayout (layout.ins, layout.outs)))
        fail ("a supported layout was refused", layout.ins * 10 + layout.outs);
}

// What every output block must be, whatever came in: finite, within full
// scale, and free of subnormals.
void checkOutput (const juce::AudioBuffer<float>& buffer, int numOutputs, int numSamples)
{
    for (int c = 0; c < numOutputs; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = buffer.getSample (c, i);
            if (! std::isfinite (x))
                fail ("non-finite output sample", x);
            if (std::abs (x) > 1.0f)
                fail ("output beyond full scale", x);
            // Non-zero yet below the least normal float means a subnormal.
            if (x != 0.0f && std::abs (x) < FLT_MIN)
                fail ("subnormal output sample", x);
        }
}

void checkParameters (VelmorAudioProcessor& p)
{
    for (int i = 0; i < numParameters; ++i)
        if (! std::isfinite (p.getParameter (i)))
            fail ("non-finite parameter value", i);
}

// A signal up to 4× full scale, so clipping and the loop gain are exercised.
void fillInput (juce::AudioBuffer<float>& buffer, int numSamples, float amplitude, int& phase)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * std::sin (0.031f * (float) (phase + i) + (float) c));
    phase += numSamples;
}

using testing_support::stateOf;

void checkSameState (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual, const char* what)
{
    if (actual == expected)
        return;
    // Prints each state as text after skipping its first 8 bytes and dropping its last one, so the
    // two documents can be compared by eye; the detail is the expected size.
    auto documentIn = [] (const juce::MemoryBlock& b) { return juce::String::fromUTF8 ((const char*) b.getData() + 8, (int) b.getSize() - 9); };
    std::fprintf (stderr, "expected: %s\nactual:   %s\n", documentIn (expected).toRawUTF8(), documentIn (actual).toRawUTF8());
    fail (what, (double) expected.getSize());
}

// A saved state read back by a fresh instance saves the same bytes again.
void checkStateRoundTrip (VelmorAudioProcessor& p)
{
    const auto saved = stateOf (p);
    VelmorAudioProcessor other;
    // The fresh instance is never prepared, so restoring and saving must hold without
    // prepareToPlay.
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    checkSameState (saved, stateOf (other), "a saved state read back into a fresh instance saves different bytes");
}

void runBlock (VelmorAudioProcessor& p, Layout layout, int numSamples, juce::MidiBuffer& midi, float amplitude, int& phase)
{
    // Enough channels for the wider side; channels from ins upward are cleared after filling so an
    // output-only channel starts silent, e.g. channel 1 for mono in, stereo out.
    juce::AudioBuffer<float> buffer (std::max (layout.ins, layout.outs), numSamples);
    buffer.clear();
    fillInput (buffer, numSamples, amplitude, phase);
    for (int c = layout.ins; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);
    p.processBlock (buffer, midi);
    // Only the first outs channels are checked; callers may pass 0 samples.
    checkOutput (buffer, layout.outs, numSamples);
    checkParameters (p);
}
} // namespace

//==============================================================================
void feedSavedState (const std::uint8_t* data, std::size_t size)
{
    // An empty input is skipped since byte 0 is read below, and so is one over 1 MiB.
    if (size == 0 || size > (1u << 20))
        return;

    VelmorAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    // If the first byte's low bit is set, the rest is read as UTF-8 text and passed through
    // state::wrap before restoring; if clear, the raw rest is restored directly, so both paths are
    // tried.
    if ((data[0] & 1) != 0)
    {
        const auto text = juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1);
        const auto block = state::wrap (text.toStdString());
        p.setStateInformation (block.data(), (int) block.size());
    }
    else
    {
        p.setStateInformation (data + 1, (int) size - 1);
    }

    checkParameters (p);
    checkStateRoundTrip (p);

    // Whatever was restored, the audio stays sound.
    juce::MidiBuffer midi;
    int phase = 0;
    // Three stereo 1024-sample blocks at twice full scale with no MIDI, after the restore.
    for (int i = 0; i < 3; ++i)
        runBlock (p, layouts[0], 1024, midi, 2.0f, phase);
}

void feedMidi (const std::uint8_t* data, std::size_t size)
{
    Input in (data, size);
    VelmorAudioProcessor p;
    // The first byte picks the layout; each setting below takes a further byte, in this order, so
    // the same input replays the same run.
    const auto layout = layouts[in.byte() % 3];
    setLayout (p, layout);
    p.prepareToPlay (48000.0, 2048);

    p.settings.idxMidiChannel = (std::int8_t) in.byte();
    for (auto& entry : p.settings.midiMap)
        entry = (std::int8_t) in.byte();
    // The low bit turns learning on; the remaining seven bits, 0..127, modulo 13 minus 2 give the
    // target.
    const auto learning = in.byte();
    p.midiLearnActive = (learning & 1) != 0;
    p.midiLearnTarget = (int) (learning >> 1) % 13 - 2;   // -2 … 10: both sides of the nine parameters

    int phase = 0;
    // At most 16 blocks, and the loop ends once the input is used up.
    for (int blocks = 0; blocks < 16 && ! in.empty(); ++blocks)
    {
        // 0 to 2040 samples, never past the 2048 prepared above; 0 gives an empty block.
        const int numSamples = in.byte() * 8;
        const int numEvents = in.byte() % 64;
        juce::MidiBuffer midi;
        for (int e = 0; e < numEvents && ! in.empty(); ++e)
        {
            // Positions beyond the block and messages of any status, as a careless host may send.
            const int position = in.byte() * 16;
            std::uint8_t bytes[3] = { in.byte(), in.byte(), in.byte() };
            if ((bytes[0] & 0x80) == 0)
                bytes[0] = (std::uint8_t) (0xb0 | (bytes[0] & 0x0f));   // mostly controllers
            if (bytes[0] == 0xf0 || bytes[0] == 0xf7)
                continue;                                                 // sysex needs framing of its own
            midi.addEvent (bytes, 3, position);
        }
        runBlock (p, layout, numSamples, midi, 1.5f, phase);
    }
    checkStateRoundTrip (p);
}

void feedParameterCalls (const std::uint8_t* data, std::size_t size)
{
    Input in (data, size);
    VelmorAudioProcessor p;
    testing_support::ScriptedPlayHead playHead;   // every answer comes from the input
    // Starts with no position; case 10 later changes what it answers.
    playHead.hasPosition = false;
    p.setPlayHead (&playHead);
    p.prepareToPlay (44100.0, 512);

    Layout layout = layouts[0];
    int phase = 0;
    int samplesLeft = 200000;   // keeps one input quick to run

    // At most 96 calls; each reads a parameter byte and an action byte, then whatever that action
    // needs.
    for (int calls = 0; calls < 96 && ! in.empty(); ++calls)
    {
        const int parameter = (int) (in.byte() % 13) - 2;   // -2 … 10
        switch (in.byte() % 12)
        {
            // Any float bit pattern, NaN and infinities included.
            case 0: p.setParameter (parameter, in.anyFloat()); break;
            // byte / 200 spans 0 to 1.275, so plain values a little above 1 are tried too.
            case 1: p.setParameter (parameter, (float) in.byte() / 200.0f); break;
            case 2:
            {
                // Reading must give a finite value even after the raw writes; the text, name and
                // default are only called to see that they survive.
                const float value = p.getParameter (parameter);
                if (! std::isfinite (value))
                    fail ("getParameter answered a non-finite value", parameter);
                (void) p.getParameterText (parameter);
                (void) p.getParameterName (parameter);
                (void) p.getParameterDefaultValue (parameter);
                break;
            }
            case 3:
            {
                // Up to 19999 samples, often more than the prepared block size, capped by what is
                // left of the 200000 budget.
                const int numSamples = std::min ((int) (in.u16() % 20000), samplesLeft);
                samplesLeft -= numSamples;
                juce::MidiBuffer midi;
                runBlock (p, layout, numSamples, midi, 1.0f, phase);
                break;
            }
            case 4:
            {
                constexpr double rates[] = { 8000, 22050, 44100, 48000, 96000, 192000, 384000 };
                const auto choice = in.byte();
                // Bytes below 224 choose evenly among the seven rates, 32 bytes each; the rest
                // read any float as the rate. The block size is any 16-bit value.
                const double rate = choice < 7 * 32 ? rates[choice % 7] : (double) in.anyFloat();
                p.prepareToPlay (rate, in.u16());
                break;
            }
            case 5: p.releaseResources(); break;
            case 6:
            {
                const auto saved = stateOf (p);
                // Restoring the instance's own saved state into itself must leave the saved bytes
                // unchanged.
                p.setStateInformation (saved.getData(), (int) saved.getSize());
                checkSameState (saved, stateOf (p), "restoring the instance's own state changed it");
                break;
            }
            case 7:
                // The parameter byte doubles as a program index, negatives included.
                p.setCurrentProgram (parameter);
                (void) p.getProgramName (parameter);
                p.changeProgramName (parameter, "x");
                break;
            case 8:
                layout = layouts[in.byte() % 3];
                setLayout (p, layout);
                // The new layout is followed by a prepare at the current rate, which may be
                // whatever case 4 set.
                p.prepareToPlay (p.getCurrentSampleRate(), 512);
                break;
            case 9:
                p.beginParameterChangeGesture (parameter);
                p.setParameterNotifyingHost (parameter, in.anyFloat());
                p.endParameterChangeGesture (parameter);
                break;
            case 10:
            {
                const auto what = in.byte();
                // Bit 0 sets whether there is a position; bit 1 sets a tempo, from any float when
                // bit 3 is set or else from a byte; bit 2 sets a time signature from two more
                // bytes. Tempo and signature are cleared first, so unset bits leave them empty.
                playHead.hasPosition = (what & 1) != 0;
                playHead.bpm.reset();
                playHead.signature.reset();
                if ((what & 2) != 0)
                    playHead.bpm = (what & 8) != 0 ? (double) in.anyFloat() : (double) in.byte();
                if ((what & 4) != 0)
                    playHead.signature = juce::AudioPlayHead::TimeSignature { (std::int8_t) in.byte(), (std::int8_t) in.byte() };
                break;
            }
            case 11:
                p.midiLearnActive = (in.byte() & 1) != 0;
                p.midiLearnTarget = parameter;
                // Odd targets, -1 among them, also clear every learned mapping.
                if ((parameter & 1) != 0)
                    p.unlearnAll();
                break;
            default: break;
        }
    }
    // These closing checks run after whatever sequence came before, even when no call was made.
    checkParameters (p);
    checkStateRoundTrip (p);
}
} // namespace selvane::fuzz
