/*
 * Builds a fixed 1.8-second stereo demo phrase of five Karplus-Strong plucked notes and two short
 * clicks. makeDemoPhrase clears the buffer, then addPluck and addClick each add their sound into
 * it, cut off at the buffer's end.
 */
#include "tools/render/DemoPhrase.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
struct Note
{
    double startSeconds, frequency, pan;  // pan: 0 left, 1 right
};

// A plucked string (Karplus-Strong): a burst of noise circulating in a short,
// slightly damped loop. The noise is seeded, so the phrase is always the same.
void addPluck (juce::AudioBuffer<float>& out, double sampleRate, const Note& note)
{
    const int start = (int) (note.startSeconds * sampleRate);
    // The loop length sets the pitch: 220 Hz at 48000 Hz gives lround(218.18) = 218 samples.
    const int period = juce::jmax (2, (int) std::lround (sampleRate / note.frequency));
    // A note stops at 0.7 s or at the buffer's end; at 48000 Hz the note at 0.85 s starts at
    // 40800, so it gets min(45600, 33600) = 33600 samples.
    const int length = juce::jmin (out.getNumSamples() - start, (int) (0.7 * sampleRate));
    if (length <= 0)
        return;

    std::vector<float> loop ((size_t) period);
    // Notes of equal pitch share a period, so they get the same noise.
    uint32_t seed = 0x5e1a7e ^ (uint32_t) period;
    for (auto& s : loop)
    {
        seed = seed * 1664525u + 1013904223u;
        // Sixteen bits of the state map to [-1, 1).
        s = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
    }

    // Constant-power pan: at 0.5, both gains are about 0.707.
    const float left = (float) std::cos (note.pan * juce::MathConstants<double>::halfPi);
    const float right = (float) std::sin (note.pan * juce::MathConstants<double>::halfPi);
    for (int i = 0; i < length; ++i)
    {
        const size_t k = (size_t) (i % period);
        const float sample = loop[k];
        // Averaging neighbouring samples darkens the tone on each pass, and the 0.996 factor makes
        // it decay.
        loop[k] = 0.996f * 0.5f * (sample + loop[(k + 1) % (size_t) period]);
        const float envelope = 0.45f * std::exp (-3.0f * (float) i / (float) length);
        out.addSample (0, start + i, sample * envelope * left);
        out.addSample (1, start + i, sample * envelope * right);
    }
}

void addClick (juce::AudioBuffer<float>& out, double sampleRate, double atSeconds)
{
    const int start = (int) (atSeconds * sampleRate);
    const int length = juce::jmax (1, (int) (0.002 * sampleRate));
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const float sample = 0.8f * (1.0f - (float) i / (float) length);
        out.addSample (0, start + i, sample);
        out.addSample (1, start + i, sample);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoPhrase (double sampleRate)
{
    juce::AudioBuffer<float> phrase (2, (int) (1.8 * sampleRate));
    phrase.clear();

    const Note notes[] = { { 0.00, 220.00, 0.2 }, { 0.20, 261.63, 0.8 }, { 0.40, 329.63, 0.3 },
                           { 0.70, 392.00, 0.7 }, { 0.85, 329.63, 0.5 } };
    for (const auto& note : notes)
        addPluck (phrase, sampleRate, note);

    addClick (phrase, sampleRate, 1.35);
    addClick (phrase, sampleRate, 1.55);
    return phrase;
}
