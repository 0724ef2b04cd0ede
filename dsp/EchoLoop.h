#pragma once

// The echo's frame-by-frame loop, written once: over a lane family
// (Lanes.h), for one channel or two, between the ends that give it its input
// and take its output.
//
// Frame by frame it follows the delay line's algorithm: the memory takes the
// input plus the last echo (crossed over by the ping-pong, clamped, scaled by
// the loop gain), the read-out blends the two samples around the delay, the
// high-pass and the low-pass make the next echo, and the output is the input
// and the echo mixed and clamped. Only the read-out and the two filters carry
// anything from one frame to the next; the rest is done for two frames at
// once, in lanes side by side:
//  - a frame's read-out never reaches the place written in the same frame or
//    the one before (the delay is at least 10 samples; at the longest delay
//    the older neighbour is that place, but its weight, the fraction, is
//    then exactly 0), so both frames are read before either is written;
//  - the input is not needed until the memory is written, and the output
//    not until both echoes are known.
//
// An "Ends" type supplies, for one or two frames starting at frame i:
//   Lanes<frames * channels> input<frames> (i)   what the loop takes in (left,
//                                                right, left, right in stereo)
//   void output<frames> (i, Lanes<...> echo)     the loop's clamped output
// calling each once per step, in frame order.

#include "dsp/Crossfade.h"
#include "dsp/EchoDelayLine.h"
#include "dsp/Lanes.h"

#include <type_traits>

namespace selvane::echo
{
constexpr float memoryInputLimit = 2.0f;
constexpr float outputLimit = 2.0f;

// Filter states this small are set to exactly zero: it ends echo tails at
// about -100 dB and keeps the loop out of denormal territory.
constexpr float silenceFloor = 0.00001f;

// Where the read-out of one frame reads: the sample written `whole` frames
// ago, and the next older one.
struct Tap
{
    int index, older;
};

inline Tap tapAt (int writeIndex, int whole) noexcept
{
    int index = writeIndex - whole;
    if (index < 0)
        index += EchoDelayLine::bufferLength;
    return { index, index == 0 ? EchoDelayLine::bufferLength - 1 : index - 1 };
}

// The same in the memory: the frame read and its older neighbour.
struct ReadOut
{
    const float* at;
    const float* older;
};

inline int nextWriteIndex (int writeIndex) noexcept
{
    return writeIndex + 1 == EchoDelayLine::bufferLength ? 0 : writeIndex + 1;
}

// Lanes of a family holding (left, right), or left alone.
template <typename L>
L lanesOf (float left, float right) noexcept
{
    const float both[2] = { left, right };
    return L::load (both);
}

// The same value for one frame, or for two frames side by side.
template <typename Family, int channels, int frames>
using FramesOf = typename Family::template Lanes<frames * channels>;

template <typename Family, int channels, int frames>
FramesOf<Family, channels, frames> perFrame (float first, float second) noexcept
{
    using One = FramesOf<Family, channels, 1>;
    if constexpr (frames == 1)
        return One::splat (first);
    else
        return join (One::splat (first), One::splat (second));
}

template <typename Family, int channels, int frames>
FramesOf<Family, channels, frames> perFrame (FramesOf<Family, channels, 1> first, FramesOf<Family, channels, 1> second) noexcept
{
    if constexpr (frames == 1)
        return first;
    else
        return join (first, second);
}

// The loop's ends as the delay line alone has them: input and output arrays.
template <typename Family, int channels>
struct PlainEnds
{
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;

    template <int frames>
    FramesOf<Family, channels, frames> input (int i) const noexcept
    {
        using Frames = FramesOf<Family, channels, frames>;
        if constexpr (channels == 2)
            return Frames::loadFrames (inL + i, inR + i);
        else
            return Frames::load (inL + i);
    }

    template <int frames>
    void output (int i, FramesOf<Family, channels, frames> echo) const noexcept
    {
        if constexpr (channels == 2)
            storeFrames (echo, outL + i, outR + i);
        else
            echo.store (outL + i);
    }
};
} // namespace selvane::echo

//==============================================================================
template <typename Family, int channels, typename Ends>
void EchoDelayLine::process (Ends& ends, int numFrames, bool inputIsSilent) noexcept
{
    static_assert (channels == 1 || channels == 2);
    const auto goals = loadTargets();  // read once per block
    lastMotion = motionTowards (goals, channels);
    if (lastMotion.controls())
        runLoop<Family, channels, Pace::moving> (ends, numFrames, goals, lastMotion);
    else if (lastMotion.delay)
        runLoop<Family, channels, Pace::gliding> (ends, numFrames, goals, lastMotion);
    else
        runLoop<Family, channels, Pace::settled> (ends, numFrames, goals, lastMotion);

    if (inputIsSilent)
        countSilenceWritten (channels, numFrames);
    else
        silentFrames = {};
}

// At rest, every value stays as it is and the read-out moves through the
// memory in step with the write position. Gliding, only the delay length
// moves. Moving, the values `motion` names step frame by frame.
template <typename Family, int channels, EchoDelayLine::Pace pace, typename Ends>
void EchoDelayLine::runLoop (Ends& endsOfBlock, int numFrames, const Targets& goals, const Motion& motion) noexcept
{
    auto ends = endsOfBlock;  // a copy of our own, which the compiler keeps in registers
    using namespace selvane::echo;
    using selvane::lanes::clampNumberTo;
    using selvane::lanes::clampTo;
    using selvane::lanes::flushBelow;
    using Frame = typename Family::template Lanes<channels>;
    using Pair = typename Family::template Lanes<2 * channels>;
    constexpr bool moving = pace == Pace::moving;
    constexpr bool gliding = pace != Pace::settled;

    auto s = running;  // in registers for the block, stored back at its end
    float* const frames = memory.get();
    constexpr int stride = 2;  // floats from one frame to the next in the memory

    // The values the loop mixes with, for one frame: the loop gain, each
    // side's share of its own and of the other side's signal (ping-pong), and
    // the dry and wet shares.
    struct Mix
    {
        Frame loopGain, keep, cross, dry, wet;
    };
    Mix mix;
    const auto setLoopGain = [&] { mix.loopGain = Frame::splat (s.feedback.current); };
    const auto setCrossing = [&] {
        mix.keep = Frame::splat (1.0f - s.pingPong.current);
        mix.cross = Frame::splat (s.pingPong.current);
    };
    const auto setDryWet = [&] {
        const auto shares = selvane::centreUnityCrossfade (s.dryWet.current);
        mix.dry = Frame::splat (shares.first);
        mix.wet = Frame::splat (shares.second);
    };
    setLoopGain();
    setCrossing();
    setDryWet();
    // The same for two frames side by side, while nothing moves.
    const Mix still = mix;
    const auto pairOf = [] (Frame first, Frame second) { return join (first, second); };
    const Pair loopGain2 = pairOf (still.loopGain, still.loopGain), keep2 = pairOf (still.keep, still.keep),
               cross2 = pairOf (still.cross, still.cross), dry2 = pairOf (still.dry, still.dry),
               wet2 = pairOf (still.wet, still.wet);

    // The delay length, and the whole samples and the fraction it is read at.
    double delay = s.delay.current;
    int whole = s.delay.whole;
    Frame fraction, take;
    const auto setFraction = [&] (float f) {
        fraction = Frame::splat (f);
        take = Frame::splat (1.0f - f);
    };
    setFraction (s.delay.fraction);
    Frame highPassCoeff = lanesOf<Frame> (s.left.highPassCoeff.current, s.right.highPassCoeff.current);
    Frame lowPassCoeff = lanesOf<Frame> (s.left.lowPassCoeff.current, s.right.lowPassCoeff.current);
    Frame lowPassTake = Frame::splat (1.0f) - lowPassCoeff;
    Frame highPass = lanesOf<Frame> (s.left.highPassState, s.right.highPassState);
    Frame highPassInput = lanesOf<Frame> (s.left.highPassPrevInput, s.right.highPassPrevInput);
    Frame lowPass = lanesOf<Frame> (s.left.lowPassState, s.right.lowPassState);
    Frame echo = lanesOf<Frame> (s.left.feedbackSample, s.right.feedbackSample);

    // Steps what moves by one frame.
    const Motion moves = motion;  // ours, in registers
    const auto stepValues = [&] {
        if constexpr (moving)
        {
            if (moves.pingPong)
            {
                s.pingPong.next (goals.pingPong);
                setCrossing();
            }
            if (moves.feedback)
            {
                s.feedback.next (goals.feedback);
                setLoopGain();
            }
            if (moves.highPass)
                highPassCoeff = smoothTowards (highPassCoeff, Frame::splat (goals.highPass));
            if (moves.lowPass)
            {
                lowPassCoeff = smoothTowards (lowPassCoeff, Frame::splat (goals.lowPass));
                lowPassTake = Frame::splat (1.0f) - lowPassCoeff;
            }
            if (moves.dryWet)
            {
                s.dryWet.next (goals.dryWet);
                setDryWet();
            }
        }
        if (! moving || moves.delay)
        {
            delay = Glide::stepTowards (delay, goals.delay);
            whole = (int) delay;
            setFraction ((float) (delay - whole));
        }
    };

    // One frame's read-out and filters: the next echo.
    const auto echoOf = [&] (const float* readAt, const float* olderAt) {
        const Frame delayed = take * Frame::load (readAt) + fraction * Frame::load (olderAt);
        highPass = flushBelow (highPassCoeff * (highPass + delayed - highPassInput), silenceFloor);
        highPassInput = delayed;
        lowPass = flushBelow (lowPassTake * highPass + lowPassCoeff * lowPass, silenceFloor);
        return lowPass;
    };

    // `count` frames (1 or 2) from frame i, the frame `at` frames into a
    // stretch whose first frame is written at w; tapOf (k) gives where the
    // stretch's k-th frame reads.
    const auto step = [&] (auto count, int i, int w, int at, auto&& tapOf) {
        constexpr int n = decltype (count)::value;
        using Frames = FramesOf<Family, channels, n>;
        const auto both = [] (Frame first, Frame second, Pair whilePair) {
            if constexpr (n == 1)
                return first;
            else if constexpr (moving)
                return join (first, second);
            else
                return whilePair;
        };

        // The first frame's echo and mix, then the last's.
        const auto echoAt = [&] (int k) {
            if constexpr (gliding)
                stepValues();
            const auto [readAt, olderAt] = tapOf (at + k);
            return echoOf (readAt, olderAt);
        };
        const Frame firstEcho = echoAt (0);
        const Mix first = mix;
        const Frame lastEcho = n == 2 ? echoAt (1) : firstEcho;
        const Mix& last = mix;

        // The input plus the echo each frame's memory input is made of: the
        // echo of the frame before.
        const Frames in = ends.template input<n> (i);
        const Frames looped = in + perFrame<Family, channels, n> (echo, firstEcho);
        Frames mixed = looped;
        if constexpr (channels == 2)
            mixed = looped * both (first.keep, last.keep, keep2) + swapPairs (looped) * both (first.cross, last.cross, cross2);
        const Frames written = both (first.loopGain, last.loopGain, loopGain2) * clampNumberTo (mixed, memoryInputLimit);
        written.store (frames + stride * (w + at), channels == 2 ? 1 : stride);

        echo = lastEcho;
        const Frames wet = perFrame<Family, channels, n> (firstEcho, lastEcho) * both (first.wet, last.wet, wet2);
        ends.template output<n> (i, clampTo (in * both (first.dry, last.dry, dry2) + wet, outputLimit));
    };

    using One = std::integral_constant<int, 1>;
    using Two = std::integral_constant<int, 2>;
    for (int i = 0; i < numFrames;)
    {
        // A stretch of frames in which the write position does not wrap
        // round the memory (and, at rest, nor do the read-out's).
        const int w = nextWriteIndex (s.writeIndex);
        int length = std::min (numFrames - i, bufferLength - w);
        if constexpr (gliding)
        {
            const auto tapOf = [&] (int k) {
                const int index = w + k - whole;
                if (index >= 1)
                    return ReadOut { frames + stride * index, frames + stride * (index - 1) };
                const Tap tap = tapAt (w + k, whole);
                return ReadOut { frames + stride * tap.index, frames + stride * tap.older };
            };
            int k = 0;
            for (; k + 2 <= length; k += 2)
                step (Two(), i + k, w, k, tapOf);
            if (k < length)
                step (One(), i + k, w, k, tapOf);
        }
        else
        {
            const Tap first = tapAt (w, whole);
            length = first.index == 0 ? 1 : std::min (length, bufferLength - first.index);
            const ReadOut from { frames + stride * first.index, frames + stride * first.older };
            const auto tapOf = [from] (int k) { return ReadOut { from.at + stride * k, from.older + stride * k }; };
            int k = 0;
            for (; k + 2 <= length; k += 2)
                step (Two(), i + k, w, k, tapOf);
            if (k < length)
                step (One(), i + k, w, k, tapOf);
        }
        s.writeIndex = w + length - 1;
        i += length;
    }

    const auto keepLanes = [] (Frame lanes, float& left, float& right) {
        left = lanes.lane (0);
        if constexpr (channels == 2)
            right = lanes.lane (1);
    };
    keepLanes (echo, s.left.feedbackSample, s.right.feedbackSample);
    keepLanes (lowPass, s.left.lowPassState, s.right.lowPassState);
    keepLanes (highPass, s.left.highPassState, s.right.highPassState);
    keepLanes (highPassInput, s.left.highPassPrevInput, s.right.highPassPrevInput);
    keepLanes (lowPassCoeff, s.left.lowPassCoeff.current, s.right.lowPassCoeff.current);
    keepLanes (highPassCoeff, s.left.highPassCoeff.current, s.right.highPassCoeff.current);
    s.delay.landOn (delay);
    running = s;
    endsOfBlock = ends;
}
