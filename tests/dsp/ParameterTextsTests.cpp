// The texts VST3 and CLAP hosts show for a value and read back when typed.

#include "dsp/ParameterTexts.h"
#include "dsp/TempoNotes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace selvane;

namespace
{
// Builds the context a DelayTime text is read in: the mode, and the fixed range that mode's times
// span. For modeSync the medium range is filled in. Other parameters receive it too, but the tests
// give them mode 0.
DelayTimeMeaning inMode (int mode)
{
    DelayTimeMeaning meaning;
    meaning.mode = mode;
    meaning.range = fixedModeRanges[(size_t) (mode == modeSync ? modeMedium : mode)];
    return meaning;
}

// One row: a value, the text it shows, and the text it must read back to.
struct TextCase
{
    int parameter;
    int mode;  // for DelayTime
    float x;
    const char* text;
};

// U+2212, the typographic minus sign, which gain texts start with instead of an ASCII hyphen.
const char* const minus = "\u2212";

std::string withMinus (const char* rest) { return std::string (minus) + rest; }

// Every parameter at both ends, and values inside, as a musician reads them.
const std::vector<TextCase> textTable {
    { kDelayTime, modeShort, 0.0f, "5 ms" },       { kDelayTime, modeShort, 1.0f, "100 ms" },
    { kDelayTime, modeShort, 0.5f, "52 ms" },      { kDelayTime, modeMedium, 0.0f, "0.10 s" },
    { kDelayTime, modeMedium, 1.0f, "1.00 s" },    { kDelayTime, modeMedium, 0.5f, "0.55 s" },
    { kDelayTime, modeLong, 0.0f, "1.00 s" },      { kDelayTime, modeLong, 1.0f, "3.00 s" },
    { kDelayTime, modeLong, 0.123f, "1.25 s" },    { kDelayTime, modeSync, 0.0f, "1/128" },
    { kDelayTime, modeSync, 1.0f, "2/1" },         { kDelayTime, modeSync, 0.5f, "1/8" },
    { kDelayTime, modeSync, 13.0f / 24.0f, "1/8d" },
    { kDelayFeedback, 0, 0.0f, "0 %" },            { kDelayFeedback, 0, 1.0f, "110 %" },
    { kDelayFeedback, 0, 0.5f, "55 %" },
    { kMode, 0, 0.0f, "Short" },                   { kMode, 0, 0.33f, "Mid" },
    { kMode, 0, 0.66f, "Long" },                   { kMode, 0, 1.0f, "Sync" },
    { kBalance, 0, 0.0f, "0 %" },                  { kBalance, 0, 1.0f, "100 %" },
    { kBalance, 0, 0.5f, "50 %" },                 { kPingPong, 0, 0.0f, "0 %" },               { kPingPong, 0, 0.25f, "25 %" },
    { kPingPong, 0, 1.0f, "100 %" },               { kDryWet, 0, 0.0f, "0 %" },
    { kDryWet, 0, 0.77f, "77 %" },                 { kDryWet, 0, 1.0f, "100 %" },
    { kHighCut, 0, 0.0f, "20.0 kHz" },             { kHighCut, 0, 1.0f, "500 Hz" },
    { kHighCut, 0, 0.5f, "5.0 kHz" },              { kHighCut, 0, 0.9f, "1.0 kHz" },
    { kHighCut, 0, 0.905f, "998 Hz" },
    { kLowCut, 0, 0.0f, "20 Hz" },                 { kLowCut, 0, 1.0f, "500 Hz" },
    { kLowCut, 0, 0.25f, "140 Hz" },
};

// Checks both directions for each row: x shows as the text, and the text reads back to some value
// showing the same text. That value need not equal x, since one text covers a span of values. For
// example, 0.5 in short mode is 5 + 0.5 × 95 = 52.5 ms, yet it shows as 52 ms.
TEST (ParameterTexts, EveryParameterAtItsEndsAndInsideReadsAsTheMusicianReadsItAndBackToTheSameText)
{
    for (const auto& c : textTable)
    {
        SCOPED_TRACE (std::string (parameterTable[(size_t) c.parameter].name) + " " + c.text);
        const auto meaning = inMode (c.mode);
        EXPECT_EQ (parameterText (c.parameter, c.x, meaning), c.text);
        const auto back = parameterValueForText (c.parameter, c.text, meaning);
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ (parameterText (c.parameter, *back, meaning), c.text);
    }
}

// The gain law puts 0.9 at 0 dB and 100 dB per unit, so 0.84 is −6.0 dB and 0.895 is −0.5 dB.
// Reading back must give the ends and the default exactly.
TEST (ParameterTexts, GainReadsToATenthOfADecibelWithAMinusSign)
{
    const auto meaning = inMode (modeMedium);
    EXPECT_EQ (parameterText (kGain, 0.0f, meaning), withMinus ("90.0 dB"));
    EXPECT_EQ (parameterText (kGain, 1.0f, meaning), "10.0 dB");
    EXPECT_EQ (parameterText (kGain, 0.9f, meaning), "0.0 dB");  // no "−0.0"
    EXPECT_EQ (parameterText (kGain, 0.84f, meaning), withMinus ("6.0 dB"));
    EXPECT_EQ (parameterText (kGain, 0.895f, meaning), withMinus ("0.5 dB"));
    EXPECT_EQ (parameterValueForText (kGain, "0 dB", meaning), 0.9f) << "the default, exactly";
    EXPECT_EQ (parameterValueForText (kGain, withMinus ("90.0 dB"), meaning), 0.0f);
    EXPECT_EQ (parameterValueForText (kGain, "10.0 dB", meaning), 1.0f);
}

// Every value of a fine sweep, in every mode: its text read back gives a value with the same text.
TEST (ParameterTexts, EveryTextOfASweepReadsBackToItself)
{
    // Uses 2001 evenly spaced values per parameter. DelayTime runs once per delay mode because its
    // texts depend on the mode; the rest run once with mode 0.
    for (int parameter = 0; parameter < numParameters; ++parameter)
    {
        for (int mode = 0; mode < (parameter == kDelayTime ? numDelayModes : 1); ++mode)
        {
            const auto meaning = inMode (mode);
            int mismatches = 0;
            std::string firstMismatch;
            for (int step = 0; step <= 2000; ++step)
            {
                const float x = (float) step / 2000.0f;
                const auto text = parameterText (parameter, x, meaning);
                const auto back = parameterValueForText (parameter, text, meaning);
                const auto again = back ? parameterText (parameter, *back, meaning) : std::string ("(not read)");
                // Counts every mismatch but keeps only the first, so a failure message stays
                // readable.
                if (again != text && mismatches++ == 0)
                    firstMismatch = text + " -> " + again;
            }
            EXPECT_EQ (mismatches, 0) << parameterTable[(size_t) parameter].name << " in mode " << mode << ": " << firstMismatch;
        }
    }
}

struct TypedCase
{
    int parameter;
    int mode;
    std::string typed;
    std::optional<std::string> reads;  // the text of the value it gives; nothing: not a value
};

// Typing accepts a unit or none, any letter case, a comma as the decimal point, surrounding
// spaces, and an en dash or hyphen as minus. In medium, 375 reads as milliseconds and 0.55 as
// seconds; in long, 2500 and 2,5 both give 2.5 s. Values past a range clamp: 1 s in short shows
// 100 ms and 200 % shows 110 %. Notes outside sync, times in sync, unknown words, wrong units,
// empty text and parameter 9 are refused.
TEST (ParameterTexts, TypedTextsTakeTheirUnitOrNone)
{
    // In HighCut a bare 5 reads as 5 kHz and a bare 800 as 800 Hz, while a bare 5 in LowCut ends
    // up at its 20 Hz floor.
    const std::vector<TypedCase> typed {
        { kDelayTime, modeShort, "52 ms", "52 ms" },      { kDelayTime, modeShort, "52", "52 ms" },
        { kDelayTime, modeShort, "0.052 s", "52 ms" },    { kDelayTime, modeShort, "0,052s", "52 ms" },
        { kDelayTime, modeShort, "1 s", "100 ms" },       { kDelayTime, modeShort, "1/8d", std::nullopt },
        { kDelayTime, modeMedium, "375 ms", "0.38 s" },   { kDelayTime, modeMedium, "375", "0.38 s" },
        { kDelayTime, modeMedium, "0.55", "0.55 s" },     { kDelayTime, modeMedium, ".55 s", "0.55 s" },
        { kDelayTime, modeMedium, "550MS", "0.55 s" },    { kDelayTime, modeMedium, "5 s", "1.00 s" },
        { kDelayTime, modeLong, "2500", "2.50 s" },       { kDelayTime, modeLong, "2,5", "2.50 s" },
        { kDelayTime, modeSync, "1/8d", "1/8d" },         { kDelayTime, modeSync, " 1/16T ", "1/16t" },
        { kDelayTime, modeSync, "375 ms", std::nullopt },      { kDelayTime, modeSync, "1/9", std::nullopt },
        { kMode, 0, "mid", "Mid" },                       { kMode, 0, "Medium", "Mid" },
        { kMode, 0, "SYNC", "Sync" },                     { kMode, 0, "fast", std::nullopt },
        { kDelayFeedback, 0, "55", "55 %" },              { kDelayFeedback, 0, "55%", "55 %" },
        { kDelayFeedback, 0, "200 %", "110 %" },          { kDryWet, 0, "-5", "0 %" },
        { kBalance, 0, "33.3 %", "33 %" },                { kPingPong, 0, "60", "60 %" },
        { kGain, 0, "-6", withMinus ("6.0 dB") }, { kGain, 0, withMinus ("6 dB"), withMinus ("6.0 dB") },
        { kGain, 0, "\u20136,0db", withMinus ("6.0 dB") },
        { kGain, 0, "+4", "4.0 dB" },                     { kGain, 0, "-120 dB", withMinus ("90.0 dB") },
        { kHighCut, 0, "5k", "5.0 kHz" },                 { kHighCut, 0, "5 kHz", "5.0 kHz" },
        { kHighCut, 0, "5000", "5.0 kHz" },               { kHighCut, 0, "5", "5.0 kHz" },
        { kHighCut, 0, "800", "800 Hz" },                 { kHighCut, 0, "800 Hz", "800 Hz" },
        { kHighCut, 0, "50k", "20.0 kHz" },
        { kLowCut, 0, "120", "120 Hz" },                  { kLowCut, 0, "120 Hz", "120 Hz" },
        { kLowCut, 0, "0.12k", "120 Hz" },                { kLowCut, 0, "5", "20 Hz" },
        { kGain, 0, "", std::nullopt },                        { kGain, 0, "dB", std::nullopt },
        { kHighCut, 0, "bright", std::nullopt },               { kDryWet, 0, "55 dB", std::nullopt },
        { 9, 0, "1", std::nullopt },
    };
    for (const auto& c : typed)
    {
        SCOPED_TRACE (std::to_string (c.parameter) + " '" + c.typed + "'");
        const auto meaning = inMode (c.mode);
        const auto value = parameterValueForText (c.parameter, c.typed, meaning);
        // A case with no expected reading must be refused outright, not clamped.
        if (! c.reads)
        {
            EXPECT_FALSE (value.has_value());
            continue;
        }
        ASSERT_TRUE (value.has_value());
        EXPECT_EQ (parameterText (c.parameter, *value, meaning), *c.reads);
    }
}

// The round trips above compare texts only; here the value read must land on the named quantity.
// For example, 375 ms in medium gives 0.375 s within 1e-6, and 1/8 in sync gives exactly 0.5,
// which is index 12 of 24.
TEST (ParameterTexts, TypedValuesLandOnTheValueTheyName)
{
    const auto medium = inMode (modeMedium);
    EXPECT_NEAR (fixedModeSeconds (*parameterValueForText (kDelayTime, "375 ms", medium), medium.range), 0.375f, 1.0e-6f);
    EXPECT_NEAR (highCutFrequencyFor (*parameterValueForText (kHighCut, "5k", medium)), 5000.0f, 0.01f);
    EXPECT_NEAR (lowCutFrequencyFor (*parameterValueForText (kLowCut, "120", medium)), 120.0f, 1.0e-3f);
    // Must equal the Mode value the Long tab sends exactly, not merely select the same mode.
    EXPECT_EQ (parameterValueForText (kMode, "Long", medium), modeButtonValues[modeLong]) << "what the Long tab sends";
    EXPECT_EQ (parameterValueForText (kDelayTime, "1/8", inMode (modeSync)), 0.5f);
}

// The panel read-outs differ from host texts: controlValueText writes −90 with an ASCII hyphen,
// where parameterText uses U+2212.
TEST (ParameterTexts, TheReadOutsAreTheirOwnTexts)
{
    EXPECT_EQ (delayTimeText (modeShort, 0.0525f, 0.5f), "52 ms");
    EXPECT_EQ (delayTimeText (modeMedium, 0.55f, 0.5f), "0.55 s");
    EXPECT_EQ (delayTimeText (modeSync, 1.0f, 0.021f), "1/128d");
    EXPECT_EQ (controlValueText (kGain, 0.895f), "0 dB") << "the panel truncates towards zero";
    EXPECT_EQ (controlValueText (kGain, 0.0f), "-90 dB");
    EXPECT_EQ (controlValueText (kDelayFeedback, 1.0f), "110 %");
    EXPECT_EQ (highCutText (0.905f), "998 Hz");
}
} // namespace
