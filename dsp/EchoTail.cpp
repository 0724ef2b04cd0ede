#include "dsp/EchoTail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvane
{
namespace
{
// What enters the memory is clamped to +-2 before the loop gain, and a
// one-pole high-pass can double a step that reverses its sign: no repeat
// starts above four times the loop gain.
constexpr double largestRepeat = 4.0;

// From a loop gain of about 0.975 up (measured at 16 to 48 kHz with the loop's
// filters near fully open) the echo never dies away: setting the high-pass's
// smallest states to zero keeps a faint cycle going around the loop (about
// -77 dBFS at 0.99). With a margin, such a loop counts as sustaining itself.
constexpr double sustainingLoopGain = 0.95;
} // namespace

// With u = 1 - cos w, the high-pass (c_h) and the low-pass (c_l) together pass
//   |H|^2 = c_h^2 (1 - c_l)^2 * 2u / (((1 - c_h)^2 + 2 c_h u) * ((1 - c_l)^2 + 2 c_l u)),
// which rises with u up to u* = sqrt ((1 - c_h)^2 (1 - c_l)^2 / (4 c_h c_l)) and
// falls beyond it; u itself runs from 0 (DC) to 2 (Nyquist).
double loopFilterPeakGain (float lowPassCoefficient, float highPassCoefficient) noexcept
{
    const double ch = highPassCoefficient, cl = lowPassCoefficient;
    const double a = (1.0 - ch) * (1.0 - ch), b = 2.0 * ch;
    const double g = (1.0 - cl) * (1.0 - cl), d = 2.0 * cl;
    const double peakAt = b * d > 0.0 ? std::sqrt (a * g / (b * d)) : 2.0;
    const double u = std::clamp (peakAt, 1.0e-12, 2.0);  // just above DC, where a high-pass at 1 peaks
    const double squared = ch * ch * g * 2.0 * u / ((a + b * u) * (g + d * u));
    return std::sqrt (std::max (squared, 0.0));
}

// The k-th repeat of anything played is at most 4 (g m)^(k-1) times the
// output's gain and mix (m: the filters' peak gain), and times the root of the
// delay + 1 samples one pass holds: a pass's energy, not its peak, is what
// falls by g m, and repeats at frequencies near the loop's best one can add up
// where they once cancelled. The repeats of the last sample played come every
// delay + 1 samples. A filter's own slow decay can outlast a short loop (a
// high-pass near DC lets a step through and lets go of it slowly): the slower
// filter's decay from the loudest repeat is added.
double echoTailSamples (const EchoTailSettings& s) noexcept
{
    const double loopGain = std::fabs ((double) s.loopGain);
    if (! (loopGain < sustainingLoopGain))
        return std::numeric_limits<double>::infinity();

    const double floor = std::pow (10.0, tailFloorDecibels / 20.0);
    const double delay = std::max (s.delaySamples, 0.0);
    const double loudest = largestRepeat * std::sqrt (delay + 1.0) * std::fabs ((double) s.wetGain) * std::fabs ((double) s.outputGain);
    if (! (loudest > floor))
        return 0.0;

    const double perRepeat = loopGain * loopFilterPeakGain (s.lowPassCoefficient, s.highPassCoefficient);
    double repeats = 1.0;
    if (perRepeat > 0.0)
        repeats += std::max (0.0, std::ceil (std::log (floor / loudest) / std::log (perRepeat)));

    // (A coefficient of 1 has no decay to wait for: the high-pass then passes
    // everything as it comes, the low-pass nothing.)
    double slowestPole = 0.0;
    for (const double c : { (double) s.lowPassCoefficient, (double) s.highPassCoefficient })
        if (c > slowestPole && c < 1.0)
            slowestPole = c;
    const double filterDecay = slowestPole > 0.0 ? std::ceil (std::log (floor / loudest) / std::log (slowestPole)) : 0.0;

    return repeats * (delay + 1.0) + filterDecay;
}
} // namespace selvane
