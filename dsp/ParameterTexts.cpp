/*
 * Formats normalised parameter values as the texts hosts and the editor show, and parses typed
 * texts back into normalised values. Parsing compacts the text, splits off a leading number and
 * its unit, clamps the value to the parameter's range, then asks valueReading for a float near the
 * inverse whose parameterText equals the text that value would be shown as, so a typed value lands
 * on the step it reads as. Only DelayTime reads the DelayTimeMeaning, for its mode and the range
 * in force.
 */
#include "dsp/ParameterTexts.h"

#include "dsp/TempoNotes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace selvane
{
namespace
{
// Gain's texts use this Unicode minus; lowerCaseWithoutBlanks turns it back into '-', so a Gain
// text typed back as shown still parses.
const char* const minusSign = "\u2212";

// Numbers are written without the C library, so a host's locale never puts
// a comma where a point belongs.
std::string truncated (float value, const char* unit)
{
    const double t = std::trunc ((double) value);
    // Truncates toward zero (12.9 writes "12", −3.7 writes "-3"); a non-finite value writes 0, and
    // the clamp keeps the conversion to a 64-bit integer in range.
    const auto whole = (std::int64_t) std::clamp (std::isfinite (t) ? t : 0.0, -1.0e15, 1.0e15);
    return std::to_string (whole) + unit;
}

// value with exactly `decimals` decimals, the digits being floor(|value| 10^decimals + 0.5)
std::string fixedDecimals (double value, int decimals, const char* unit, const char* minus = "-")
{
    const double scale = std::pow (10.0, decimals);
    const double magnitude = std::isfinite (value) ? std::min (std::fabs (value), 1.0e12) : 0.0;
    // The magnitude is rounded, so halves go away from zero: −1.96 with one decimal gives digits
    // 20, whole 2 and fraction "0", written "-2.0"; 0.05 with two decimals gives fraction "5",
    // padded below to "05".
    const auto digits = (std::int64_t) std::floor (magnitude * scale + 0.5);
    const auto whole = digits / (std::int64_t) scale;
    auto fraction = std::to_string (digits % (std::int64_t) scale);
    fraction.insert (0, (size_t) decimals - std::min (fraction.size(), (size_t) decimals), '0');
    // The minus is written only for nonzero digits, so −0.04 with one decimal reads "0.0", not
    // "-0.0".
    return std::string (value < 0.0 && digits != 0 ? minus : "") + std::to_string (whole) + "." + fraction + unit;
}

//==============================================================================
// Typed texts.
std::string lowerCaseWithoutBlanks (std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The minus sign and the en dash, as a musician's keyboard may give them.
        if (text.compare (i, 3, "\u2212") == 0 || text.compare (i, 3, "\u2013") == 0)
        {
            result += '-';
            // Each of these two signs is three bytes in UTF-8; with the loop's own increment, i +=
            // 2 steps past all three.
            i += 2;
            continue;
        }
        const auto c = (unsigned char) text[i];
        if (! std::isspace (c))
            result += (char) std::tolower (c);
    }
    return result;
}

// A decimal number at the start of the text (a point or a comma before the
// fraction) and what follows it.
struct NumberAndUnit
{
    double number;
    std::string unit;
};

std::optional<NumberAndUnit> splitNumber (std::string_view text)
{
    // "-12,5 ms" compacts to "-12,5ms" and splits into −12.5 and unit "ms"; "1e3" reads as 1 with
    // unit "e3".
    const auto compact = lowerCaseWithoutBlanks (text);
    size_t at = 0;
    double sign = 1.0;
    if (at < compact.size() && (compact[at] == '-' || compact[at] == '+'))
        sign = compact[at++] == '-' ? -1.0 : 1.0;
    double number = 0.0;
    int digits = 0;
    for (; at < compact.size() && std::isdigit ((unsigned char) compact[at]); ++at, ++digits)
        number = number * 10.0 + (compact[at] - '0');
    if (at < compact.size() && (compact[at] == '.' || compact[at] == ','))
    {
        double place = 0.1;
        for (++at; at < compact.size() && std::isdigit ((unsigned char) compact[at]); ++at, ++digits, place /= 10.0)
            number += place * (compact[at] - '0');
    }
    // Digits before and after the point both count: none at all ("ms", "-", ".") gives nothing,
    // and the cap of 30 keeps the number far from the double range.
    if (digits == 0 || digits > 30)
        return std::nullopt;
    return NumberAndUnit { sign * number, compact.substr (at) };
}

// Of the floats next to x, the nearest whose text is `wanted` (a value typed
// between two texts' steps lands on the step it reads as); x itself when none is.
template <typename TextOf>
float valueReading (double x, const std::string& wanted, TextOf textOf)
{
    const float start = (float) std::clamp (x, 0.0, 1.0);
    constexpr int reach = 16;
    float below = start, above = start;
    // Up to 17 candidates on each side, start included; below is tried before above, so at equal
    // distance the lower float wins, and both stay within 0..1.
    for (int step = 0; step <= reach; ++step)
    {
        if (textOf (below) == wanted)
            return below;
        if (textOf (above) == wanted)
            return above;
        below = std::max (0.0f, std::nextafter (below, -1.0f));
        above = std::min (1.0f, std::nextafter (above, 2.0f));
    }
    return start;
}

std::string gainText (float x)
{
    return fixedDecimals ((double) controlFromNormalised (x, parameterTable[kGain].control), 1, " dB", minusSign);
}

std::string lowCutText (float x)
{
    return truncated (lowCutFrequencyFor (x), " Hz");
}

std::optional<float> delayTimeValue (std::string_view text, const DelayTimeMeaning& meaning)
{
    if (meaning.mode == modeSync)
    {
        // A name matches only if the table's entry is already in this lower-case, blank-free form;
        // note n maps to n over the last index, spread evenly over 0..1.
        const auto word = lowerCaseWithoutBlanks (text);
        for (int note = 0; note < numTempoNotes; ++note)
            if (word == tempoNoteNames[(size_t) note])
                return (float) note / (float) (numTempoNotes - 1);
        return std::nullopt;
    }

    const auto value = splitNumber (text);
    const bool inMilliseconds = meaning.mode == modeShort;
    // Only "ms", "s" or no unit is accepted; a bare number means milliseconds in short mode and
    // seconds otherwise.
    if (! value || (value->unit != "ms" && value->unit != "s" && ! value->unit.empty()))
        return std::nullopt;

    const auto range = meaning.range;
    const auto within = [range] (double seconds) { return seconds >= (double) range.minSeconds && seconds <= (double) range.maxSeconds; };
    double seconds = value->unit == "ms" || (value->unit.empty() && inMilliseconds) ? value->number / 1000.0 : value->number;
    // A bare number out of range is retried in the other unit: in medium (0.1..1 s) "250" is 250
    // s, out of range, so 0.25 s; an explicit unit is never reinterpreted, and "5 s" is clamped to
    // 1 s below.
    if (value->unit.empty() && ! within (seconds))
    {
        const double otherUnit = inMilliseconds ? value->number : value->number / 1000.0;
        if (within (otherUnit))
            seconds = otherUnit;
    }
    seconds = std::clamp (seconds, (double) range.minSeconds, (double) range.maxSeconds);

    const double span = (double) range.maxSeconds - (double) range.minSeconds;
    const double x = span > 0.0 ? (seconds - (double) range.minSeconds) / span : 0.0;
    // x is 0 because only sync mode reads it. The search is needed because fixedModeSeconds
    // recomputes the seconds in float, which can land just below a step and read one millisecond
    // or hundredth less.
    const auto wanted = delayTimeText (meaning.mode, (float) seconds, 0.0f);
    return valueReading (x, wanted, [&meaning] (float v) { return parameterText (kDelayTime, v, meaning); });
}

std::optional<float> modeValue (std::string_view text)
{
    const auto word = lowerCaseWithoutBlanks (text);
    // Both sides are compacted, and "medium" is also accepted for the medium mode; the result is
    // the button's value, e.g. 0.66 for long, which delayModeFor rounds (1.98) back to 2.
    for (int mode = 0; mode < numDelayModes; ++mode)
        if (word == lowerCaseWithoutBlanks (modeNames[(size_t) mode]) || (mode == modeMedium && word == "medium"))
            return modeButtonValues[(size_t) mode];
    return std::nullopt;
}

// A value in one of `units` (scale to the law's unit; a bare number takes
// `bareScale`), held to [lowest, highest], and the normalised value whose
// text is format (value, scale of the unit it was typed in).
struct Unit
{
    const char* written;
    double scale;
};

template <typename BareScale, typename Inverse, typename Format>
std::optional<float> rangedValue (int index, std::string_view text, std::initializer_list<Unit> units, BareScale bareScale,
                                  double lowest, double highest, Inverse inverse, Format format)
{
    const auto value = splitNumber (text);
    if (! value)
        return std::nullopt;
    std::optional<double> scale;
    // A bare number takes bareScale's answer, a listed unit sets its own scale, and any other unit
    // leaves none, so nothing is returned.
    if (value->unit.empty())
        scale = bareScale (value->number);
    for (const auto& unit : units)
        if (value->unit == unit.written)
            scale = unit.scale;
    if (! scale)
        return std::nullopt;
    const double v = std::clamp (value->number * *scale, lowest, highest);
    // Feedback "60%" gives 60, within 0..110, the inverse 60/110 ≈ 0.545 and the wanted text "60
    // %"; the search looks near 0.545 for a float that reads "60 %".
    return valueReading (inverse (v), format (v, *scale), [index] (float x) { return parameterText (index, x, {}); });
}
} // namespace

//==============================================================================
std::string delayTimeText (int mode, float seconds, float x)
{
    switch (mode)
    {
        // Short mode truncates to whole milliseconds (0.0127 s reads "12 ms"); medium and long
        // show seconds to two decimals; any other mode shows the note nearest to x.
        case modeShort:  return truncated (seconds * 1000.0f, " ms");
        case modeMedium:
        case modeLong:   return fixedDecimals ((double) seconds, 2, " s");
        default:         return tempoNoteNames[(size_t) syncNoteIndexFor (x)];
    }
}

std::string controlValueText (int index, float x)
{
    const auto& info = parameterTable[(size_t) index];
    // Truncated, so Feedback at 0.5 reads "55 %", and a control value of 54.9 reads "54 %".
    return truncated (controlFromNormalised (x, info.control), info.unit);
}

std::string highCutText (float x)
{
    const float f = highCutFrequencyFor (x);
    // Above 1000 Hz the text is kHz to one decimal, else whole Hz: x = 0 reads "20.0 kHz", x = 1
    // reads "500 Hz", and exactly 1000 Hz reads "1000 Hz".
    if (f > 1000.0f)
        return fixedDecimals ((double) f / 1000.0, 1, " kHz");
    return truncated (f, " Hz");
}

std::string parameterText (int index, float x, DelayTimeMeaning meaning)
{
    switch (index)
    {
        case kDelayTime:
            return delayTimeText (meaning.mode, meaning.mode == modeSync ? 0.0f : fixedModeSeconds (x, meaning.range), x);
        case kMode:
            // When delayModeFor gives nothing, the rounded 3x is clamped to 0..3 for display only:
            // x = 1.5 gives 5, shown as the sync mode's name.
            return modeNames[(size_t) delayModeFor (x).value_or (std::clamp ((int) std::lround (3.0 * (double) x), 0, 3))];
        case kHighCut: return highCutText (x);
        case kLowCut:  return lowCutText (x);
        case kGain:    return gainText (x);
        case kDelayFeedback:
        case kBalance:
        case kPingPong:
        case kDryWet:  return controlValueText (index, x);
        default:       return {};
    }
}

std::optional<float> parameterValueForText (int index, std::string_view text, DelayTimeMeaning meaning)
{
    const auto control = isParameterIndex (index) ? parameterTable[(size_t) index].control : ControlRange {};
    const auto inControlUnits = [control] (double v) { return normalisedFromControl (v, control); };
    const auto one = [] (double) { return 1.0; };
    switch (index)
    {
        case kDelayTime: return delayTimeValue (text, meaning);
        case kMode:      return modeValue (text);
        case kDelayFeedback:
        case kBalance:
        case kPingPong:
        case kDryWet:
            // The four percent parameters take "%" or a bare number and format with
            // controlValueText's truncation, so "55.9" seeks a value reading "55 %".
            return rangedValue (index, text, { { "%", 1.0 } }, one, control.minimum, control.maximum, inControlUnits,
                                [index] (double v, double) { return truncated ((float) v, parameterTable[(size_t) index].unit); });
        case kGain:
            // Gain takes "db" or a bare number, clamped to −90..+10, so "-95" reads as −90.
            return rangedValue (index, text, { { "db", 1.0 } }, one, control.minimum, control.maximum, inControlUnits,
                                [] (double v, double) { return fixedDecimals (v, 1, " dB", minusSign); });
        case kHighCut:
            // A bare number up to 20 in magnitude means kHz ("5" is 5000 Hz); a larger one means
            // Hz ("25" is 25 Hz, then clamped up to 500).
            return rangedValue (index, text, { { "hz", 1.0 }, { "khz", 1000.0 }, { "k", 1000.0 } },
                                [] (double n) { return std::fabs (n) <= 20.0 ? 1000.0 : 1.0; },
                                HighCutLaw::lowestHz, HighCutLaw::highestHz, highCutNormalisedFor,
                                // "1.0 kHz" typed means the kHz text's lowest step, just above 1000 Hz.
                                [] (double hz, double scale) {
                                    return hz > 1000.0 || scale > 1.0 ? fixedDecimals (hz / 1000.0, 1, " kHz") : truncated ((float) hz, " Hz");
                                });
        case kLowCut:
            // Low cut takes a bare number as Hz; "2k" is 2000 Hz, clamped down to 500.
            return rangedValue (index, text, { { "hz", 1.0 }, { "khz", 1000.0 }, { "k", 1000.0 } }, one, LowCutLaw::lowestHz,
                                LowCutLaw::highestHz, lowCutNormalisedFor, [] (double hz, double) { return truncated ((float) hz, " Hz"); });
        default:
            return std::nullopt;
    }
}
} // namespace selvane
