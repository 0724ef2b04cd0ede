#include "editor/Readouts.h"

#include "dsp/ParameterTable.h"
#include "dsp/ParameterTexts.h"
#include "dsp/TempoNotes.h"

#include <cmath>

namespace readouts
{
namespace
{
juce::String truncated (float value, const char* unit)
{
    const double t = std::trunc ((double) value);
    const auto whole = (juce::int64) juce::jlimit (-1.0e15, 1.0e15, std::isfinite (t) ? t : 0.0);
    return juce::String (whole) + unit;
}
} // namespace

// The texts hosts show too, where the panel shows the same (ParameterTexts.h).
int syncNoteIndexForDisplay (float p)
{
    return selvane::syncNoteIndexFor (p);
}

juce::String delayTime (int mode, float seconds, float p)
{
    return juce::String::fromUTF8 (selvane::delayTimeText (mode, seconds, p).c_str());
}

juce::String controlText (int index, float p)
{
    return juce::String::fromUTF8 (selvane::controlValueText (index, p).c_str());
}

juce::String feedback (float p) { return controlText (selvane::kDelayFeedback, p); }
juce::String gain (float p) { return controlText (selvane::kGain, p); }
juce::String percent (float p) { return controlText (selvane::kDryWet, p); }

// The panel prints the low cut's travel from 0 Hz to the law's top.
juce::String lowCut (float p)
{
    return truncated (p * selvane::LowCutLaw::highestHz, selvane::parameterTable[selvane::kLowCut].unit);
}

juce::String highCut (float p)
{
    return juce::String::fromUTF8 (selvane::highCutText (p).c_str());
}

juce::String valueText (int index, float p)
{
    if (index == selvane::kHighCut)
        return highCut (p);
    if (index == selvane::kLowCut)
        return lowCut (p);
    return controlText (index, p);
}

namespace
{
// "5 ms" below a second, "0.1 s", "1 s", "3 s" from a tenth up.
juce::String rangeEndText (float seconds, bool inMilliseconds)
{
    if (inMilliseconds)
        return truncated (seconds * 1000.0f + 0.5f, " ms");
    auto text = juce::String (seconds, 3);  // to the millisecond, then no trailing zeros
    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text + " s";
}
} // namespace

ModeRangeTexts modeRangeTexts (int mode)
{
    const int m = juce::jlimit (0, 3, mode);
    if (m == selvane::modeSync)
        return { selvane::tempoNoteNames.front(), selvane::tempoNoteNames.back() };
    const auto range = selvane::fixedModeRanges[(size_t) m];
    const bool inMilliseconds = range.maxSeconds <= 0.1f;
    return { rangeEndText (range.minSeconds, inMilliseconds), rangeEndText (range.maxSeconds, inMilliseconds) };
}
} // namespace readouts
