#pragma once

#include "dsp/ParameterTable.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// A parameter's value as a musician reads it and types it, through the
// parameter table's own laws.
//
// Read-outs: the texts the editor shows beside its controls ("52 ms", "0.55 s",
// "1/8d", "55 %", "-6 dB", "20.0 kHz").
//
// Host texts: what VST3 and CLAP hosts show for a value, the read-out's text
// where the panel shows the parameter's own value, and otherwise:
//   Mode      the mode tab's name: Short, Mid, Long, Sync
//   LowCut    the loop high-pass corner, "20 Hz" .. "500 Hz" (the panel's scale starts at 0)
//   Gain      to a tenth of a decibel, "−6.0 dB" (U+2212)
// A host text typed back gives a value whose text is that text. Typed texts
// take their unit or none ("375 ms", "375", "1/8d", "5k", "-6", "55"): a
// bare number is in the read-out's unit (a delay time outside the mode's
// range is tried in the other of ms and s, a high cut up to 20 in kHz); a
// value beyond the parameter's range is held to it; a delay time is a note in
// the sync mode and a time in the others; case, blanks, a decimal comma and
// the minus signs − and – are accepted.
namespace selvane
{
// What "DelayTime" means: the mode in force and the range of seconds it uses.
struct DelayTimeMeaning
{
    int mode = modeMedium;
    ModeRange range = fixedModeRanges[modeMedium];
};

// The mode tabs' names, by mode.
constexpr std::array<const char*, numDelayModes> modeNames { "Short", "Mid", "Long", "Sync" };

// Read-outs. trunc drops the fraction towards zero.
std::string delayTimeText (int mode, float seconds, float delayTimeParameter);  // trunc ms, s to two decimals, or the note
std::string controlValueText (int index, float x);                              // the control's value, trunc, with its unit
std::string highCutText (float x);                                              // kHz to one decimal above 1 kHz, else trunc Hz

// Host texts, and the value of a typed text (nothing when it is not one).
std::string parameterText (int index, float x, DelayTimeMeaning meaning);
std::optional<float> parameterValueForText (int index, std::string_view text, DelayTimeMeaning meaning);
} // namespace selvane
