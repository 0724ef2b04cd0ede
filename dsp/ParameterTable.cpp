/*
 * Stateless conversions between normalised parameter values and what the engine, editor and MIDI
 * code use: each result depends only on its arguments, the constexpr table and the two filter
 * laws' constants.
 */
#include "dsp/ParameterTable.h"

#include "dsp/TempoNotes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvane
{
namespace
{
    // Nearest integer, halves away from zero, computed in double so that any
    // finite float (even 1e30) is handled without an out-of-range conversion.
    double nearestInteger (double value) noexcept { return std::round (value); }
} // namespace

std::optional<int> delayModeFor (float x) noexcept
{
    // x = 0.33 gives 0.99, so medium; x = 0.5 gives 1.5, rounded to 2; x = 1.2 gives 3.6, rounded
    // to 4, which is no mode; a NaN fails both tests and also gives nothing.
    const double m = nearestInteger (3.0 * (double) x);
    if (m >= 0.0 && m <= 3.0)
        return (int) m;
    return std::nullopt;
}

float fixedModeSeconds (float x, ModeRange range) noexcept
{
    // Not clamped, so an x outside 0..1 extrapolates past the range; medium mode at x = 0.5 gives
    // 0.1 + 0.9 × 0.5 = 0.55 s.
    return range.minSeconds + (range.maxSeconds - range.minSeconds) * x;
}

float fixedModeDelaySamples (float x, ModeRange range, float sampleRate) noexcept
{
    return fixedModeSeconds (x, range) * sampleRate;
}

int syncNoteIndexFor (float x) noexcept
{
    const double index = std::clamp (nearestInteger (24.0 * (double) x), 0.0, (double) (numTempoNotes - 1));
    return (int) index;
}

float tempoNoteDelaySamples (int noteIndex, double bpm, double denominator, float sampleRate) noexcept
{
    // The length times sixty is rounded to float before the double arithmetic; a length of 0.25 at
    // 120 bpm, denominator 4 and 48000 Hz gives 15 / 120 × 4 × 48000 = 24000 samples. noteIndex
    // must lie within the table.
    const float lengthTimesSixty = tempoNoteLengths[(size_t) noteIndex] * 60.0f;
    return (float) ((double) lengthTimesSixty / bpm * denominator * (double) sampleRate);
}

// Far outside 0..1 (only a misbehaving host sends such values) the loop gain
// is held to a million, so the loop's arithmetic can never overflow.
float loopGainFor (float x) noexcept
{
    // The control's maximum is 110, so x = 0.5 gives a loop gain of 0.55 and x = 1 gives 1.1.
    return std::clamp (x * parameterTable[kDelayFeedback].control.maximum / 100.0f, -1.0e6f, 1.0e6f);
}

float balanceTargetFor (float x) noexcept
{
    return std::clamp (x, -1.0e6f, 1.0e6f);
}

float highCutFrequencyFor (float x) noexcept
{
    // x = 0 gives 11, so 500 + 1950 × 10 = 20000 Hz; x = 1 gives 1, so 500 Hz; x = 0.5 gives √11 ≈
    // 3.317, about 5017 Hz.
    const float power = (float) std::pow (HighCutLaw::base, (double) (1.0f - x));
    return HighCutLaw::lowestHz + HighCutLaw::spanHz * (power - 1.0f);
}

double highCutNormalisedFor (double hz) noexcept
{
    return 1.0 - std::log ((hz - HighCutLaw::lowestHz) / HighCutLaw::spanHz + 1.0) / std::log (HighCutLaw::base);
}

float lowCutFrequencyFor (float x) noexcept
{
    return LowCutLaw::spanHz * x + LowCutLaw::lowestHz;
}

double lowCutNormalisedFor (double hz) noexcept
{
    return (hz - LowCutLaw::lowestHz) / LowCutLaw::spanHz;
}

float onePoleCoefficientFor (float cornerHz, float sampleRate) noexcept
{
    // 1000 Hz at 48000 Hz gives a ratio of about 0.0208 and a coefficient of about 0.877; a corner
    // at or above the rate gives e^(−2π), about 0.0019.
    const float ratio = std::clamp (cornerHz / sampleRate, 0.0f, 1.0f);
    return (float) std::exp (-2.0 * M_PI * (double) ratio);
}

float outputGainFor (float x) noexcept
{
    const auto decibels = parameterTable[kGain].control;
    // The level is 100x − 90 dB: the default 0.9 gives 0 dB, a factor of 1; x = −0.1 reaches −100
    // dB and gives silence, as does a NaN, which fails the comparison.
    const float levelDb = (decibels.maximum - decibels.minimum) * x + decibels.minimum;
    if (levelDb > -100.0f)
        return (float) std::min (std::pow (10.0, 0.05 * (double) levelDb), (double) std::numeric_limits<float>::max());
    return 0.0f;
}

double normalisedFromControl (double controlValue, ControlRange range) noexcept
{
    return (controlValue - (double) range.minimum) / (double) (range.maximum - range.minimum);
}

float controlFromNormalised (float x, ControlRange range) noexcept
{
    return range.minimum + x * (range.maximum - range.minimum);
}

ControlRange delayTimeControlRange (int mode, ModeRange rangeInForce) noexcept
{
    if (mode == modeSync)
        return { 0.0f, (float) (numTempoNotes - 1), 1.0 };
    return { rangeInForce.minSeconds, rangeInForce.maxSeconds, 0.001 };
}

ControlRange controlRangeFor (int index, int mode, ModeRange rangeInForce) noexcept
{
    if (index == kDelayTime)
        return delayTimeControlRange (mode, rangeInForce);
    return parameterTable[(size_t) index].control;
}

float gainParameterForController (int controllerValue) noexcept
{
    // Controller 64 gives √(64/127) ≈ 0.710, which Gain's control reads as 100 × 0.710 − 90 ≈ −19
    // dB; 0 and 127 give −90 and +10 dB.
    return std::sqrt ((float) controllerValue / 127.0f);
}
} // namespace selvane
