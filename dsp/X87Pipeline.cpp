// The block pipeline as a build without SSE2 (the 32-bit Windows library)
// runs it: the balance into buffers, the loop one sample at a time
// (X87EchoLoops.cpp, in a translation unit of its own as it always was), the
// output gain and the clip in a pass of their own. Why it is kept as it is:
// see X87EchoLoops.cpp.

#if ! defined(__SSE2__)

#include "dsp/EchoEngine.h"

#include "dsp/Crossfade.h"

#include <algorithm>
#include <cmath>

namespace selvane
{
namespace
{
// Targets are loaded once per chunk; relaxed order is enough because only the value itself is
// read.
constexpr auto relaxed = std::memory_order_relaxed;

float finiteOrZero (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

float clipToFullScale (float sample) noexcept
{
    // Only NaN fails sample == sample, so NaN becomes 0 and the clamp then takes infinities to
    // full scale: +inf gives 1 and -inf gives -1.
    const float number = sample == sample ? sample : 0.0f;
    return std::min (std::max (number, -1.0f), 1.0f);
}

void clipToFullScale (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = clipToFullScale (samples[i]);
}

void scrubNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = finiteOrZero (samples[i]);
}

void scaleAndClip (float* samples, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = clipToFullScale (samples[i] * gain);
}

struct BalanceGains
{
    float left, right;
};

BalanceGains balanceGainsFor (float b) noexcept
{
    const auto gains = centreUnityCrossfade (b);
    return { gains.first, gains.second };
}

// With smooth false, the gains from the smoother's current value serve the whole chunk; with
// smooth true, they are recomputed at each step toward target. A null in1 sends the mono input to
// both sides. With gains 1 and 0.5, a = 0.2 and b = 0.4: left is 0.2 + 0.5 × 0.4 = 0.4, and right
// is 0 × 0.2 + 0.5 × 0.4 = 0.2.
template <bool smooth>
void balanceLoop (Smoother& balance, float target, const float* in0, const float* in1, float* outL, float* outR,
                  int numSamples) noexcept
{
    auto g = balanceGainsFor (balance.current);
    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (smooth)
            g = balanceGainsFor (balance.next (target));

        const float a = finiteOrZero (in0[i]);
        if (in1 == nullptr)
        {
            outL[i] = a * g.left;
            outR[i] = a * g.right;
        }
        else
        {
            const float b = finiteOrZero (in1[i]);
            outL[i] = a * g.left + (1.0f - g.right) * b;
            outR[i] = (1.0f - g.left) * a + g.right * b;
        }
    }
}
} // namespace

template <>
void EchoEngine::processChunk<X87Pipeline> (const AudioBlock& block, int start, int numSamples) noexcept
{
    // Both are cleared at the start of every chunk, and this pipeline leaves them cleared.
    lastMotion = {};
    passedSilence = false;

    // The balance does not read these channels, so they are scrubbed here. With fewer than two
    // outputs that means every channel, including the mono channel the delay line works on in
    // place. This keeps NaN and infinity out of the delay line and the gain pass.
    for (int channel = block.numOutputs >= 2 ? 2 : 0; channel < block.numChannels; ++channel)
        scrubNonFinite (block.channel (channel) + start, numSamples);

    // With no outputs neither branch runs, and only the gain pass below touches the channels.
    if (block.numOutputs == 1)
    {
        float* mono = block.channel (0) + start;
        delayLine.processMonoX87 (mono, mono, numSamples);
    }
    else if (block.numOutputs >= 2)
    {
        const float* in0 = block.channel (0) + start;
        const float* in1 = block.numInputs >= 2 ? block.channel (1) + start : nullptr;
        const float target = balanceTarget.load (relaxed);
        if (balance.isAtRest (target))
            balanceLoop<false> (balance, target, in0, in1, balanceBufferL.data(), balanceBufferR.data(), numSamples);
        else
            balanceLoop<true> (balance, target, in0, in1, balanceBufferL.data(), balanceBufferR.data(), numSamples);
        // The balance buffers must hold at least numSamples floats; the delay line reads them and
        // writes over channels 0 and 1.
        delayLine.processStereoX87 (balanceBufferL.data(), balanceBufferR.data(), block.channel (0) + start,
                                    block.channel (1) + start, numSamples);
    }

    const float target = gainTarget.load (relaxed);
    // While the gain moves, each sample index gets one blended gain shared by every channel, and
    // the clip follows in its own pass. Once it has arrived, landOn settles the smoother on the
    // target and one multiply-and-clip pass does both.
    if (gain.isMoving (target))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = gain.blend (target);
            for (int channel = 0; channel < block.numChannels; ++channel)
                block.channel (channel)[start + i] *= g;
        }
        for (int channel = 0; channel < block.numChannels; ++channel)
            clipToFullScale (block.channel (channel) + start, numSamples);
        return;
    }

    gain.landOn (target);
    for (int channel = 0; channel < block.numChannels; ++channel)
        scaleAndClip (block.channel (channel) + start, numSamples, target);
}
} // namespace selvane

#endif
