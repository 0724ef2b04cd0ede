#pragma once

#include "dsp/ParameterTable.h"

#include <optional>
#include <string>
#include <string_view>

// A parameter's value as a musician writes it, turned into the normalised
// value through the parameter table's own laws:
//   DelayTime   375ms, 1.2s (in the mode in force when it holds them, else in the fixed mode
//               whose range does), or a note: 1/8d, 1/16t, 2/1 (switches to sync)
//   Mode        short, mid (or medium), long, sync
//   DelayFeedback, PingPong, Balance, DryWet   60% (the feedback's loop gain runs to 110 %)
//   HighCut     5kHz, 800Hz (the loop low-pass corner, 500 Hz .. 20 kHz)
//   LowCut      120Hz, 0.2kHz (the loop high-pass corner, 20 .. 500 Hz)
//   Gain        -6dB (-90 .. +10 dB)
// A bare number is the normalised value itself, 0 .. 1.
namespace selvane
{
struct ParsedParameterValue
{
    float normalised = 0.0f;
    std::optional<float> modeFirst;  // a "Mode" value to set before this one (the mode a delay time switches to)
    std::string error;               // empty when the text was understood and in range
    bool outOfRange = false;         // with an error: the form was understood, the value lies beyond its range
};

// Whether a delay time may choose its mode: a note switches to sync, and a
// time in seconds that the mode in force cannot hold to the fixed mode whose
// range holds it. A mode that is held (given alongside the delay time) is
// kept, and a delay time it cannot hold is refused.
enum class DelayModeChoice
{
    followsValue,
    held
};

// The mode in force decides what a delay time in seconds means; with no mode
// (-1) the first fixed mode whose range holds it.
ParsedParameterValue parseParameterValue (int index, std::string_view text, int modeInForce,
                                          DelayModeChoice choice = DelayModeChoice::followsValue);
} // namespace selvane
