#pragma once

#include "dsp/ParameterTable.h"

// The LV2 plug-in's ports by index, as the bundle's Turtle declares them and
// as sessions store them: never renumber.
namespace selvane::lv2
{
namespace port
{
constexpr int audioIn = 0;       // left, right
constexpr int audioOut = 2;      // left, right
constexpr int control = 4;       // atom sequence in: MIDI, time:Position, patch:Set
constexpr int notify = 5;        // atom sequence out
constexpr int latency = 6;       // control out, always 0
constexpr int freeWheeling = 7;  // control in, the host's offline rendering
constexpr int enabled = 8;       // control in, the host's bypass
constexpr int firstParameter = 9;
constexpr int count = firstParameter + numParameters;
} // namespace port

// The editor's URI: the plug-in's with this after it.
constexpr const char* uiUriSuffix = ":UI";

// The saved state's key (the plug-in's URI with this after it): a string of
// the state block in the framework's base-64 form, as sessions have held it.
constexpr const char* stateKeySuffix = ":StateString";
} // namespace selvane::lv2
