#include "dsp/EchoDelayLine.h"

#include "dsp/EchoLoop.h"

#include <algorithm>

using selvane::lanes::ScalarFamily;

namespace
{
constexpr int everyFrame = EchoDelayLine::bufferLength;  // a silent stretch this long covers all of a memory
} // namespace

EchoDelayLine::EchoDelayLine() : memory (new float[2 * (size_t) bufferLength]())
{
    silentFrames = { everyFrame, everyFrame };
}

//==============================================================================
void EchoDelayLine::setDelaySamples (float samples) noexcept
{
    // std::clamp lets a NaN through: a delay that is no number is not taken.
    if (samples != samples)
        return;
    targetDelay.store (std::clamp (samples, (float) minDelaySamples, (float) maxDelaySamples), std::memory_order_relaxed);
}

void EchoDelayLine::setFeedback (float gain) noexcept
{
    feedbackTarget.store (gain, std::memory_order_relaxed);
}

void EchoDelayLine::setPingPong (float amount) noexcept
{
    pingPongTarget.store (std::clamp (amount, 0.0f, 1.0f), std::memory_order_relaxed);
}

void EchoDelayLine::setDryWet (float position) noexcept
{
    dryWetTarget.store (std::clamp (position, 0.0f, 1.0f), std::memory_order_relaxed);
}

void EchoDelayLine::setLowPassCoefficient (float c) noexcept
{
    lowPassCoeffTarget.store (c, std::memory_order_relaxed);
}

void EchoDelayLine::setHighPassCoefficient (float c) noexcept
{
    highPassCoeffTarget.store (c, std::memory_order_relaxed);
}

EchoDelayLine::Targets EchoDelayLine::loadTargets() const noexcept
{
    return { targetDelay.load (std::memory_order_relaxed),    feedbackTarget.load (std::memory_order_relaxed),
             pingPongTarget.load (std::memory_order_relaxed), dryWetTarget.load (std::memory_order_relaxed),
             lowPassCoeffTarget.load (std::memory_order_relaxed), highPassCoeffTarget.load (std::memory_order_relaxed) };
}

// Most of the time every value sits at a fixed point of its law: stepping it
// would give it back unchanged, so the block leaves it out, which gives the
// same bits for a fraction of the work. The mono loop has only the left
// channel's filters and no cross-feed.
EchoDelayLine::Motion EchoDelayLine::motionTowards (const Targets& goals, int channels) const noexcept
{
    const auto& s = running;
    const bool stereo = channels == 2;
    Motion motion;
    motion.delay = ! s.delay.isAtRest (goals.delay);
    motion.feedback = ! s.feedback.isAtRest (goals.feedback);
    motion.pingPong = stereo && ! s.pingPong.isAtRest (goals.pingPong);
    motion.dryWet = ! s.dryWet.isAtRest (goals.dryWet);
    motion.lowPass = ! s.left.lowPassCoeff.isAtRest (goals.lowPass) || (stereo && ! s.right.lowPassCoeff.isAtRest (goals.lowPass));
    motion.highPass = ! s.left.highPassCoeff.isAtRest (goals.highPass) || (stereo && ! s.right.highPassCoeff.isAtRest (goals.highPass));
    return motion;
}

//==============================================================================
void EchoDelayLine::processStereo (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
#if defined(__SSE2__)
    selvane::echo::PlainEnds<selvane::lanes::Sse2Family, 2> ends { inL, inR, outL, outR };
    process<selvane::lanes::Sse2Family, 2> (ends, numSamples);
#else
    processStereoX87 (inL, inR, outL, outR, numSamples);
#endif
}

void EchoDelayLine::processStereoOneLane (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    selvane::echo::PlainEnds<ScalarFamily, 2> ends { inL, inR, outL, outR };
    process<ScalarFamily, 2> (ends, numSamples);
}

// The mono path uses only the left memory and filters; the right side and the
// cross-feed are left as they were.
void EchoDelayLine::processMono (const float* in, float* out, int numSamples) noexcept
{
#if defined(__SSE2__)
    selvane::echo::PlainEnds<selvane::lanes::Sse2Family, 1> ends { in, nullptr, out, nullptr };
    process<selvane::lanes::Sse2Family, 1> (ends, numSamples);
#else
    processMonoX87 (in, out, numSamples);
#endif
}

void EchoDelayLine::processMonoOneLane (const float* in, float* out, int numSamples) noexcept
{
    selvane::echo::PlainEnds<ScalarFamily, 1> ends { in, nullptr, out, nullptr };
    process<ScalarFamily, 1> (ends, numSamples);
}

void EchoDelayLine::silence() noexcept
{
    std::fill (memory.get(), memory.get() + 2 * (size_t) bufferLength, 0.0f);
    for (auto* f : { &running.left, &running.right })
    {
        f->feedbackSample = 0.0f;
        f->lowPassState = 0.0f;
        f->highPassPrevInput = 0.0f;
        f->highPassState = 0.0f;
    }
    silentFrames = { everyFrame, everyFrame };
}

void EchoDelayLine::settleOnTargets() noexcept
{
    const auto goals = loadTargets();
    running.delay.landOn (std::clamp (goals.delay, (double) minDelaySamples, (double) maxDelaySamples));
    running.feedback.landOn (goals.feedback);
    running.pingPong.landOn (goals.pingPong);
    running.dryWet.landOn (goals.dryWet);
    for (auto* f : { &running.left, &running.right })
    {
        f->lowPassCoeff.landOn (goals.lowPass);
        f->highPassCoeff.landOn (goals.highPass);
    }
}

//==============================================================================
// With a silent input and zeros everywhere the read-out reaches, the loop
// stays at zero: the echo it reads is zero, the filters stay at zero, the
// memory is written zeros, and the output (the silent input mixed with a zero
// echo, then clamped) is exactly +0. The read-out reaches back the delay's
// whole samples and one more, from the place written in the same frame.
bool EchoDelayLine::hasDiedAway (int channels) const noexcept
{
    const auto& s = running;
    if (motionTowards (loadTargets(), channels).any())
        return false;

    const int reach = s.delay.whole + 1;
    const auto quiet = [reach] (const FilterState& f, int silent) {
        return silent >= reach && f.feedbackSample == 0.0f && f.lowPassState == 0.0f && f.highPassState == 0.0f
            && f.highPassPrevInput == 0.0f;
    };
    return quiet (s.left, silentFrames.left) && (channels == 1 || quiet (s.right, silentFrames.right));
}

// What the loop would do with silence once the echo has died away: write
// zeros where it would write them (the loop gain times zero), move on, and
// leave everything else as it is.
void EchoDelayLine::passSilence (int channels, int numFrames) noexcept
{
    const float written = running.feedback.current * 0.0f;
    const bool memoryIsSilent = silentFrames.left >= everyFrame && (channels == 1 || silentFrames.right >= everyFrame);
    int w = running.writeIndex;
    for (int i = 0; i < numFrames;)
    {
        w = selvane::echo::nextWriteIndex (w);
        const int length = std::min (numFrames - i, bufferLength - w);
        if (! memoryIsSilent)
        {
            float* const from = memory.get() + 2 * (size_t) w;
            if (channels == 2)
                std::fill (from, from + 2 * (size_t) length, written);
            else
                for (int k = 0; k < length; ++k)
                    from[2 * k] = written;
        }
        w += length - 1;
        i += length;
    }
    running.writeIndex = w;
    lastMotion = {};

    const auto grow = [numFrames] (int& silent) { silent = std::min (everyFrame, silent + numFrames); };
    grow (silentFrames.left);
    if (channels == 2)
        grow (silentFrames.right);
    else
        silentFrames.right = 0;  // not written: what it holds there is not known
}

// Counts the zeros at the end of what the last block wrote, channel by channel.
void EchoDelayLine::countSilenceWritten (int channels, int numFrames) noexcept
{
    const auto countBack = [this, numFrames] (int channel, int& silent) {
        int w = running.writeIndex;
        for (int k = 0; k < numFrames; ++k)
        {
            if (memory[2 * (size_t) w + (size_t) channel] != 0.0f)
            {
                silent = k;
                return;
            }
            w = w == 0 ? bufferLength - 1 : w - 1;
        }
        silent = std::min (everyFrame, silent + numFrames);
    };
    countBack (0, silentFrames.left);
    if (channels == 2)
        countBack (1, silentFrames.right);
    else
        silentFrames.right = 0;
}
