// The echo's loops as a build without SSE2 (the 32-bit Windows library) runs
// them, one sample at a time (its block pipeline: X87Pipeline.cpp).
//
// Such a build does its float arithmetic on the x87 unit, which keeps values
// in wider registers and rounds them to float only where the compiler
// happens to store them, so its output depends on the exact shape of the
// code, not only on the arithmetic: any other code, however equal on paper,
// rounds elsewhere and gives other bits. The output this build has always
// given is kept by keeping this code as it is; everything else runs the loop
// of EchoLoop.h.

#if ! defined(__SSE2__)

#include "dsp/EchoDelayLine.h"

#include "dsp/Crossfade.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

using selvane::glideTowards;

namespace
{
// Whatever enters the delay memory is first held to ±2, and only then scaled by the feedback gain.
constexpr float memoryInputLimit = 2.0f;
constexpr float outputLimit = 2.0f;
// Filter states whose magnitude falls below 1e-5 are set to exactly 0, so a decaying echo tail
// ends in zeros.
constexpr float silenceFloor = 0.00001f;

float flushSilence (float state) noexcept
{
    return std::fabs (state) < silenceFloor ? 0.0f : state;
}

float clampTo (float value, float limit) noexcept
{
    return std::min (std::max (value, -limit), limit);
}

float memoryInput (float value) noexcept
{
    return std::min (std::max (-memoryInputLimit, value), memoryInputLimit);
}

struct DryWetGains
{
    float dry, wet;
};

DryWetGains dryWetGainsFor (float mix) noexcept
{
    const auto gains = selvane::centreUnityCrossfade (mix);
    return { gains.first, gains.second };
}

using RunningState = EchoDelayLine::RunningState;
using FilterState = EchoDelayLine::FilterState;
using Targets = EchoDelayLine::Targets;

// One glide step, held to the delay line's sample range. The at-rest test uses this same function,
// so the test and the step always agree.
double nextDelay (double current, double target) noexcept
{
    return std::clamp (glideTowards (current, target), (double) EchoDelayLine::minDelaySamples,
                       (double) EchoDelayLine::maxDelaySamples);
}

// Splits the delay into a whole part and a fraction for the read tap. For example, 1234.25 samples
// gives whole 1234 and fraction 0.25.
void glideDelay (RunningState& s, double target) noexcept
{
    s.delay.current = nextDelay (s.delay.current, target);
    s.delay.whole = (int) s.delay.current;
    s.delay.fraction = (float) (s.delay.current - s.delay.whole);
}

// The write index wraps from bufferLength - 1 back to 0.
void advanceWriteIndex (RunningState& s) noexcept
{
    if (++s.writeIndex == EchoDelayLine::bufferLength)
        s.writeIndex = 0;
}

struct DelayTap
{
    int index, older;
};

// The tap lies `whole` samples behind the write index, wrapped into the buffer, and `older` is the
// sample before it. For example, writeIndex 3 and whole 5 give index bufferLength - 2 and older
// bufferLength - 3.
DelayTap delayTapOf (const RunningState& s) noexcept
{
    int index = s.writeIndex - s.delay.whole;
    if (index < 0)
        index += EchoDelayLine::bufferLength;
    return { index, index == 0 ? EchoDelayLine::bufferLength - 1 : index - 1 };
}

// `memory` is one channel's first sample in the memory, whose frames are two
// samples apart.
float readDelayed (const float* memory, const RunningState& s) noexcept
{
    const auto tap = delayTapOf (s);
    // Linear interpolation towards the older sample. A fraction of 0.25 takes 0.75 of
    // memory[index] and 0.25 of memory[older].
    return (1.0f - s.delay.fraction) * memory[2 * tap.index] + s.delay.fraction * memory[2 * tap.older];
}

// A one-pole high-pass followed by a one-pole low-pass. Its output becomes feedbackSample, which
// the next sample adds to the input and which the output mixes in as the wet signal.
template <bool smooth>
void filterEcho (FilterState& f, float delayed, const Targets& goals) noexcept
{
    if constexpr (smooth)
        f.highPassCoeff.next (goals.highPass);
    f.highPassState = flushSilence (f.highPassCoeff.current * (f.highPassState + delayed - f.highPassPrevInput));
    f.highPassPrevInput = delayed;

    if constexpr (smooth)
        f.lowPassCoeff.next (goals.lowPass);
    f.lowPassState = flushSilence ((1.0f - f.lowPassCoeff.current) * f.highPassState + f.lowPassCoeff.current * f.lowPassState);

    f.feedbackSample = f.lowPassState;
}

// At rest when one more glide step would not change the delay. Targets are loaded once per block,
// so a delay at rest stays at rest for the whole block.
bool isDelayAtRest (const RunningState& s, const Targets& goals) noexcept
{
    return nextDelay (s.delay.current, goals.delay) == s.delay.current;
}

bool areFiltersAtRest (const FilterState& f, const Targets& goals) noexcept
{
    return f.highPassCoeff.isAtRest (goals.highPass) && f.lowPassCoeff.isAtRest (goals.lowPass);
}

// Mono checks the feedback, the dry/wet mix and the left filters; stereo also checks the ping-pong
// amount and the right filters.
bool areControlsAtRest (const RunningState& s, const Targets& goals, bool stereo) noexcept
{
    const bool monoAtRest = s.feedback.isAtRest (goals.feedback) && s.dryWet.isAtRest (goals.dryWet) && areFiltersAtRest (s.left, goals);
    if (! stereo)
        return monoAtRest;
    return monoAtRest && s.pingPong.isAtRest (goals.pingPong) && areFiltersAtRest (s.right, goals);
}
} // namespace

//==============================================================================
void EchoDelayLine::processStereoX87 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    // Targets are read once per block. The two at-rest tests pick one of four loop variants, so
    // values that are at rest are not stepped at all.
    const auto goals = loadTargets();
    const bool glide = ! isDelayAtRest (running, goals);
    const bool smooth = ! areControlsAtRest (running, goals, true);
    if (glide)
        smooth ? runStereoX87<true, true> (inL, inR, outL, outR, numSamples, goals)
               : runStereoX87<true, false> (inL, inR, outL, outR, numSamples, goals);
    else
        smooth ? runStereoX87<false, true> (inL, inR, outL, outR, numSamples, goals)
               : runStereoX87<false, false> (inL, inR, outL, outR, numSamples, goals);
    silentFrames = {};
}

template <bool glide, bool smooth>
void EchoDelayLine::runStereoX87 (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                                  const Targets& goals) noexcept
{
    // The loop works on a copy of the running state and stores it back once at the end.
    auto s = running;
    float* const bufferL = memory.get();
    float* const bufferR = memory.get() + 1;
    // The dry and wet gains are computed once here and recomputed per sample only while controls
    // are still moving.
    auto mix = dryWetGainsFor (s.dryWet.current);

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (smooth)
            s.pingPong.next (goals.pingPong);

        // The write index advances before this sample is written, so the tap counts back from the
        // newest sample.
        advanceWriteIndex (s);

        if constexpr (smooth)
            s.feedback.next (goals.feedback);

        const float a = inL[i] + s.left.feedbackSample;
        const float b = inR[i] + s.right.feedbackSample;
        const float p = s.pingPong.current;
        // Ping-pong cross-mixes the channels: p = 0 keeps each channel on its own side, p = 1
        // swaps them, and p = 0.5 feeds both sides their average. The feedback gain scales the
        // input as well as the echo.
        bufferL[2 * s.writeIndex] = s.feedback.current * memoryInput (a * (1.0f - p) + b * p);
        bufferR[2 * s.writeIndex] = s.feedback.current * memoryInput (b * (1.0f - p) + a * p);

        // The glide step falls between the write and the read, so this sample's read already uses
        // the new delay.
        if constexpr (glide)
            glideDelay (s, goals.delay);
        filterEcho<smooth> (s.left, readDelayed (bufferL, s), goals);
        filterEcho<smooth> (s.right, readDelayed (bufferR, s), goals);

        if constexpr (smooth)
        {
            s.dryWet.next (goals.dryWet);
            mix = dryWetGainsFor (s.dryWet.current);
        }
        // The output is the dry input plus the filtered echo, each weighted by the crossfade gains
        // and held to ±2.
        outL[i] = clampTo (inL[i] * mix.dry + s.left.feedbackSample * mix.wet, outputLimit);
        outR[i] = clampTo (inR[i] * mix.dry + s.right.feedbackSample * mix.wet, outputLimit);
    }

    running = s;
}

void EchoDelayLine::processMonoX87 (const float* in, float* out, int numSamples) noexcept
{
    const auto goals = loadTargets();
    const bool glide = ! isDelayAtRest (running, goals);
    const bool smooth = ! areControlsAtRest (running, goals, false);

    if (glide)
        smooth ? runMonoX87<true, true> (in, out, numSamples, goals) : runMonoX87<true, false> (in, out, numSamples, goals);
    else
        smooth ? runMonoX87<false, true> (in, out, numSamples, goals) : runMonoX87<false, false> (in, out, numSamples, goals);
    silentFrames = {};
}

template <bool glide, bool smooth>
void EchoDelayLine::runMonoX87 (const float* in, float* out, int numSamples, const Targets& goals) noexcept
{
    auto s = running;
    float* const buffer = memory.get();
    auto mix = dryWetGainsFor (s.dryWet.current);

    for (int i = 0; i < numSamples; ++i)
    {
        advanceWriteIndex (s);

        if constexpr (smooth)
            s.feedback.next (goals.feedback);

        const float input = in[i];  // read before out[i] is written: in-place is safe
        // Mono uses only the even slots of the interleaved memory, the left channel's lane.
        buffer[2 * s.writeIndex] = s.feedback.current * memoryInput (input + s.left.feedbackSample);

        if constexpr (glide)
            glideDelay (s, goals.delay);
        filterEcho<smooth> (s.left, readDelayed (buffer, s), goals);

        if constexpr (smooth)
        {
            s.dryWet.next (goals.dryWet);
            mix = dryWetGainsFor (s.dryWet.current);
        }
        // The same mix and limit as the stereo left channel.
        out[i] = clampTo (s.left.feedbackSample * mix.wet + input * mix.dry, outputLimit);
    }

    running = s;
}

#endif
