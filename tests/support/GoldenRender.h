#pragma once

#include "dsp/ParameterTable.h"
#include "TestRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The recorded output of the long render with moving parameters (the same
// script, run on the engine alone and on the processor as a host drives it):
// an FNV-1a hash of every output sample's bits, per layout. The script starts
// on a fresh instance, whose first block starts settled; the running ones
// start on an instance that has already played (runGoldenScriptWhileRunning).
namespace testing_support
{
constexpr uint64_t goldenStereo = 0xd631a72644e31c1cull;
constexpr uint64_t goldenMonoToStereo = 0x3f18e6bbe9bb5b37ull;
constexpr uint64_t goldenMono = 0x3be734c5b7625425ull;
constexpr uint64_t goldenRunningStereo = 0x227de3b56cb11eecull;
constexpr uint64_t goldenRunningMonoToStereo = 0x7d2e2245beccc94eull;
constexpr uint64_t goldenRunningMono = 0x971657661f82ac14ull;

class Fnv1a
{
public:
    void add (const float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 0x100000001b3ull;
            }
        }
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 0xcbf29ce484222325ull;
};

// The golden render's script, for a host of any kind: 600 blocks of sine
// bursts (left, and a slowly turning copy on the right), random sizes and
// parameter changes, a resting stretch of long blocks where every control
// and the delay glide settle, a tempo change and a sample-rate change; every
// output channel is hashed. The host offers setParameter (index, value),
// setBpm (bpm), setSampleRate (rate) and process (left, right, size).
template <typename Host>
uint64_t runGoldenScript (Host& host, int outs)
{
    TestRandom random (12345);
    auto next = [&random] { return random.fraction(); };

    Fnv1a hash;
    std::vector<float> left (16384), right (16384);
    int t = 0;
    for (int n = 0; n < 600; ++n)
    {
        const bool resting = n >= 200 && n < 300;
        const int size = resting ? 16384 : n % 7 == 0 ? 1024 : 1 + (int) (next() * 700.0f);
        for (int i = 0; i < size; ++i, ++t)
        {
            const float burst = (t % 9000) < 600 ? std::sin (0.05f * (float) t) : 0.0f;
            left[(size_t) i] = 0.7f * burst;
            right[(size_t) i] = 0.4f * burst * std::cos (0.001f * (float) t);
        }

        if (n % 5 == 0 && ! resting)
            host.setParameter ((int) (next() * 9.0f) % 9, next());
        if (n % 50 == 0 && ! resting)
            host.setParameter (selvane::kMode, next());
        if (n == 320)
            host.setBpm (90.0);
        if (n == 450)
            host.setSampleRate (48000.0);

        host.process (left.data(), right.data(), size);
        hash.add (left.data(), size);
        if (outs == 2)
            hash.add (right.data(), size);
    }
    return hash.value();
}

// The golden script on an instance that is already running. Its one block so
// far, a steady sound, was played at 2 kHz with the settings whose targets are
// the delay line's construction values: the short mode's 5 ms are its 10
// samples there, no loop gain, the corners whose coefficients are its 0.1 and
// 0.9. So every control stood where it was built, however a first block
// starts, and nothing entered the loop; from there on the script's changes
// glide as in any running instance.
template <typename Host>
uint64_t runGoldenScriptWhileRunning (Host& host, int outs)
{
    constexpr double rate = 2000.0;
    constexpr double pi = 3.14159265358979323846;
    host.setSampleRate (rate);
    host.setParameter (selvane::kMode, 0.0f);
    host.setParameter (selvane::kDelayTime, 0.0f);
    host.setParameter (selvane::kDelayFeedback, 0.0f);
    host.setParameter (selvane::kHighCut, (float) selvane::highCutNormalisedFor (std::log (1.0 / 0.1) * rate / (2.0 * pi)));
    host.setParameter (selvane::kLowCut, (float) selvane::lowCutNormalisedFor (std::log (1.0 / 0.9) * rate / (2.0 * pi)));

    std::vector<float> left (64, 0.25f), right (64, 0.25f);
    host.process (left.data(), right.data(), 64);
    host.setSampleRate (44100.0);
    return runGoldenScript (host, outs);
}
} // namespace testing_support
