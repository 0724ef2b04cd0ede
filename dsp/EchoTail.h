#pragma once

// How long the echo can still be heard once the input has stopped: what a host
// is told of the tail, so that it neither cuts the last repeats off nor keeps
// processing silence for ever.
namespace selvane
{
// Below this level, relative to full scale, the echo counts as gone.
constexpr double tailFloorDecibels = -90.0;

// What decides how long the echo lasts, as the engine is set.
struct EchoTailSettings
{
    double delaySamples;         // the delay length
    float loopGain;              // each repeat's factor before the loop's filters
    float lowPassCoefficient;    // the loop's one-pole low-pass ("HighCut")
    float highPassCoefficient;   // and high-pass ("LowCut")
    float wetGain, outputGain;   // what the echo is heard at
};

// The largest gain of the loop's two filters together at any frequency: how
// much of a repeat at best survives one pass.
double loopFilterPeakGain (float lowPassCoefficient, float highPassCoefficient) noexcept;

// Samples from the end of the input until the echo has fallen below the floor
// for good: an upper bound, not an estimate. Infinite while the loop gain can
// sustain the echo (from 0.95 up: see EchoTail.cpp).
double echoTailSamples (const EchoTailSettings& settings) noexcept;
} // namespace selvane
