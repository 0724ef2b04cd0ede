// Values written with their units, as the renderer takes them: each lands on
// the normalised value whose law gives back what was written.

#include "dsp/ParameterUnits.h"
#include "dsp/TempoNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using namespace selvane;

namespace
{
// A value written with its unit, and the quantity the law must return for the parsed result. For
// DelayTime, the mode chooses which fixed range that law uses.
struct UnitCase
{
    int parameter;
    const char* text;
    int mode;        // in force when the value is read
    double physical; // what the law gives back for the result
};

// The law of each parameter, in the unit the case is written in.
double lawOf (int parameter, float x, int mode)
{
    // Reverses parseParameterValue: turns a normalised value back into seconds, hertz or the
    // control's own unit (percent or decibels). DelayTime indexes fixedModeRanges by mode, so the
    // mode here must be a fixed one.
    switch (parameter)
    {
        case kDelayTime:     return fixedModeSeconds (x, fixedModeRanges[(size_t) mode]);
        case kHighCut:       return highCutFrequencyFor (x);
        case kLowCut:        return lowCutFrequencyFor (x);
        default:             return controlFromNormalised (x, parameterTable[(size_t) parameter].control);
    }
}
} // namespace

class UnitValue : public ::testing::TestWithParam<UnitCase>
{
};

// Each accepted value must have no error and no mode change, lie in 0..1, and give back the
// written quantity.
TEST_P (UnitValue, LandsWhereTheLawGivesBackTheWrittenValue)
{
    const auto c = GetParam();
    const auto value = parseParameterValue (c.parameter, c.text, c.mode);
    ASSERT_EQ (value.error, "") << c.text;
    EXPECT_FALSE (value.modeFirst.has_value());
    EXPECT_GE (value.normalised, 0.0f);
    EXPECT_LE (value.normalised, 1.0f);
    // The tolerance is relative above magnitude 1 and absolute below it: −6 dB allows 6e-5, and
    // 0.08 s allows 1e-5.
    EXPECT_NEAR (lawOf (c.parameter, value.normalised, c.mode), c.physical, 1.0e-5 * std::fmax (1.0, std::fabs (c.physical))) << c.text;
}

// 100ms sits on the edge shared by short and medium, so either mode takes it without switching.
INSTANTIATE_TEST_SUITE_P (
    Units, UnitValue,
    ::testing::Values (UnitCase { kDelayTime, "375ms", modeMedium, 0.375 }, UnitCase { kDelayTime, "1.2s", modeLong, 1.2 },
                       UnitCase { kDelayTime, "80 ms", modeShort, 0.08 }, UnitCase { kDelayTime, "5ms", modeShort, 0.005 },
                       UnitCase { kDelayTime, "3s", modeLong, 3.0 }, UnitCase { kDelayFeedback, "60%", modeMedium, 60.0 },
                       UnitCase { kDelayFeedback, "110%", modeMedium, 110.0 }, UnitCase { kPingPong, "100%", modeMedium, 100.0 },
                       UnitCase { kBalance, "25%", modeMedium, 25.0 }, UnitCase { kDryWet, "30%", modeMedium, 30.0 },
                       UnitCase { kHighCut, "5kHz", modeMedium, 5000.0 }, UnitCase { kHighCut, "800Hz", modeMedium, 800.0 },
                       UnitCase { kHighCut, "20kHz", modeMedium, 20000.0 }, UnitCase { kLowCut, "120Hz", modeMedium, 120.0 },
                       UnitCase { kLowCut, "0.5kHz", modeMedium, 500.0 }, UnitCase { kLowCut, "0.12 kHz", modeMedium, 120.0 },
                       UnitCase { kDelayTime, "100ms", modeShort, 0.1 }, UnitCase { kDelayTime, "100ms", modeMedium, 0.1 },
                       UnitCase { kGain, "-6dB", modeMedium, -6.0 }, UnitCase { kGain, "10dB", modeMedium, 10.0 },
                       UnitCase { kGain, "-90 dB", modeMedium, -90.0 }));

// Tries each of the numTempoNotes names, typed in short mode. Each must return a Mode value in
// modeFirst that selects sync, and a normalised DelayTime that picks that same note.
TEST (UnitValue, ANoteSwitchesToSyncAndPicksItsIndex)
{
    for (int note = 0; note < numTempoNotes; ++note)
    {
        const auto value = parseParameterValue (kDelayTime, tempoNoteNames[(size_t) note], modeShort);
        ASSERT_EQ (value.error, "") << tempoNoteNames[(size_t) note];
        ASSERT_TRUE (value.modeFirst.has_value());
        EXPECT_EQ (delayModeFor (*value.modeFirst), modeSync);
        EXPECT_EQ (syncNoteIndexFor (value.normalised), note) << tempoNoteNames[(size_t) note];
    }
}

// A time in seconds that the mode in force cannot hold switches to the fixed
// mode whose range holds it, as a note switches to sync.
struct SwitchCase
{
    const char* text;
    // −1 means no mode is in force.
    int modeInForce;
    int mode;        // the mode it lands in
    double seconds;
};

class SecondsPickTheirMode : public ::testing::TestWithParam<SwitchCase>
{
};

// When the landing mode is the one in force, modeFirst stays empty; otherwise it carries exactly
// that mode's button value. The seconds are checked against the landing mode's range.
TEST_P (SecondsPickTheirMode, LandInTheModeThatHoldsThem)
{
    const auto c = GetParam();
    const auto value = parseParameterValue (kDelayTime, c.text, c.modeInForce);
    ASSERT_EQ (value.error, "") << c.text;
    if (c.mode == c.modeInForce)
        EXPECT_FALSE (value.modeFirst.has_value()) << c.text;
    else
    {
        ASSERT_TRUE (value.modeFirst.has_value()) << c.text;
        EXPECT_EQ (*value.modeFirst, modeButtonValues[(size_t) c.mode]) << c.text;
    }
    EXPECT_NEAR (fixedModeSeconds (value.normalised, fixedModeRanges[(size_t) c.mode]), c.seconds, 1.0e-6) << c.text;
}

// At the edges, 1 s stays in whichever of medium and long is in force, and 100 ms from sync goes
// to short, not medium. 5 ms from long and 3 s from short jump straight to the far mode.
INSTANTIATE_TEST_SUITE_P (
    Modes, SecondsPickTheirMode,
    ::testing::Values (SwitchCase { "2s", modeMedium, modeLong, 2.0 }, SwitchCase { "150ms", modeShort, modeMedium, 0.15 },
                       SwitchCase { "50ms", modeMedium, modeShort, 0.05 }, SwitchCase { "375ms", modeSync, modeMedium, 0.375 },
                       SwitchCase { "100ms", modeSync, modeShort, 0.1 }, SwitchCase { "1s", modeLong, modeLong, 1.0 },
                       SwitchCase { "1s", modeMedium, modeMedium, 1.0 }, SwitchCase { "1.5s", -1, modeLong, 1.5 },
                       SwitchCase { "5ms", modeLong, modeShort, 0.005 }, SwitchCase { "3 s", modeShort, modeLong, 3.0 }));

// A mode given alongside the delay time holds: the delay time must fit it.
TEST (UnitValue, AHeldModeKeepsItsRange)
{
    // In a held mode, 80 ms fits short, so it passes with no switch.
    const auto inHeldMode = parseParameterValue (kDelayTime, "80ms", modeShort, DelayModeChoice::held);
    EXPECT_EQ (inHeldMode.error, "");
    EXPECT_FALSE (inHeldMode.modeFirst.has_value());
    const auto note = parseParameterValue (kDelayTime, "1/4", modeSync, DelayModeChoice::held);
    EXPECT_EQ (note.error, "");
    // With no mode in force, nothing is held.
    EXPECT_EQ (parseParameterValue (kDelayTime, "2s", -1, DelayModeChoice::held).error, "");
}

// Mode names ignore case, and mid and medium are alike; each yields exactly that mode's button
// value. Bare numbers are normalised values: 0.25 for DryWet stays 0.25, and 1 in sync is 1.0, not
// a note.
TEST (UnitValue, ModesByNameAndBareNumbersAsTheyAre)
{
    const std::pair<const char*, int> modes[] = { { "short", modeShort }, { "Medium", modeMedium }, { "mid", modeMedium },
                                                  { "Mid", modeMedium }, { "LONG", modeLong }, { "sync", modeSync } };
    for (const auto& [word, mode] : modes)
    {
        const auto value = parseParameterValue (kMode, word, modeMedium);
        ASSERT_EQ (value.error, "") << word;
        EXPECT_EQ (delayModeFor (value.normalised), mode) << word;
        EXPECT_EQ (value.normalised, modeButtonValues[(size_t) mode]);
    }
    EXPECT_EQ (parseParameterValue (kDryWet, "0.25", modeMedium).normalised, 0.25f);
    EXPECT_EQ (parseParameterValue (kDelayTime, "1", modeSync).normalised, 1.0f);
}

struct RefusedCase
{
    int parameter;
    const char* text;
    int mode;
    const char* error;
    bool outOfRange;  // the form understood, the value beyond its range (else not understood)
    // Most cases let the value pick its mode; those marked held keep the mode in force.
    DelayModeChoice choice = DelayModeChoice::followsValue;
};

class RefusedValue : public ::testing::TestWithParam<RefusedCase>
{
};

// Checks both the exact message and whether it reports a value beyond its range or a form that was
// not understood.
TEST_P (RefusedValue, SaysWhatTheRangeIs)
{
    const auto c = GetParam();
    const auto value = parseParameterValue (c.parameter, c.text, c.mode, c.choice);
    EXPECT_EQ (value.error, c.error);
    EXPECT_EQ (value.outOfRange, c.outOfRange) << c.text;
}

constexpr auto held = DelayModeChoice::held;

// 4 s and 2 ms lie beyond every fixed mode, so no switch can place them, and the message names the
// outermost mode. Held cases report the held mode's own range or kind instead. 1/7 is no note, so
// it is not understood. A bare 1.5 or −0.1 is read as normalised and checked against 0..1.
INSTANTIATE_TEST_SUITE_P (
    Errors, RefusedValue,
    ::testing::Values (RefusedCase { kDelayTime, "4s", modeLong, "DelayTime 4 s is longer than the long mode's 3 s", true },
                       RefusedCase { kDelayTime, "4s", modeShort, "DelayTime 4 s is longer than the long mode's 3 s", true },
                       RefusedCase { kDelayTime, "2ms", modeShort, "DelayTime 2 ms is shorter than the short mode's 5 ms", true },
                       RefusedCase { kDelayTime, "2ms", modeSync, "DelayTime 2 ms is shorter than the short mode's 5 ms", true },
                       RefusedCase { kDelayTime, "150ms", modeShort, "DelayTime 150 ms is longer than the short mode's 100 ms", true, held },
                       RefusedCase { kDelayTime, "50ms", modeMedium, "DelayTime 0.05 s is shorter than the medium mode's 0.1 s", true, held },
                       RefusedCase { kDelayTime, "375ms", modeSync, "DelayTime in the sync mode is a note such as 1/8 or 1/4d, not '375ms'",
                                     true, held },
                       RefusedCase { kDelayTime, "1/8d", modeShort, "DelayTime 1/8d is a note, for the sync mode, not the short mode", true, held },
                       RefusedCase { kDelayTime, "1/7", modeMedium,
                                     "DelayTime wants seconds (1.2s), milliseconds (375ms) or a note such as 1/8d, got '1/7'", false },
                       RefusedCase { kMode, "fast", modeMedium, "Mode wants short, mid (or medium), long or sync, got 'fast'", false },
                       RefusedCase { kDelayFeedback, "120%", modeMedium, "DelayFeedback 120 % is outside 0 % .. 110 %", true },
                       RefusedCase { kHighCut, "30kHz", modeMedium, "HighCut 30 kHz is outside 500 Hz .. 20 kHz", true },
                       RefusedCase { kHighCut, "5 dB", modeMedium, "HighCut wants a value in Hz, got '5 dB'", false },
                       RefusedCase { kLowCut, "10Hz", modeMedium, "LowCut 10 Hz is outside 20 Hz .. 500 Hz", true },
                       RefusedCase { kLowCut, "1kHz", modeMedium, "LowCut 1 kHz is outside 20 Hz .. 500 Hz", true },
                       RefusedCase { kGain, "20dB", modeMedium, "Gain 20 dB is outside -90 dB .. 10 dB", true },
                       RefusedCase { kGain, "1.5", modeMedium, "Gain 1.5 is outside 0 .. 1 (normalised; or give it with a unit)", true },
                       RefusedCase { kBalance, "-0.1", modeMedium, "Balance -0.1 is outside 0 .. 1 (normalised; or give it with a unit)", true }));

//==============================================================================
// The README's table of units states the ranges of the laws and the table.
TEST (ParameterUnits, TheReadmesTableOfUnitsStatesTheRanges)
{
    // SELVANE_README names the file to read; the test stops at once if it cannot be opened.
    std::ifstream file (SELVANE_README);
    ASSERT_TRUE (file) << SELVANE_README;
    std::stringstream readme;
    readme << file.rdbuf();

    // The row of a parameter: "| name | written as | range |"; its last cell.
    const auto rangeIn = [text = readme.str()] (const std::string& name) {
        // Finds the row that starts with the name cell, then the end of that line, then the last
        // cell separator before it. For a Gain row ending "| −90 – +10 dB |" this returns "−90 –
        // +10 dB". A missing row returns "(no row)", so the failure shows it.
        const auto row = text.find ("\n| " + name + " | ");
        if (row == std::string::npos)
            return std::string ("(no row)");
        const auto end = text.find (" |\n", row + 1);
        const auto start = text.rfind (" | ", end - 1) + 3;
        return text.substr (start, end - start);
    };
    // Truncates to a whole number, so each range end must be a whole unit to match.
    const auto number = [] (float value) { return std::to_string ((int) value); };
    // U+2212 minus and U+2013 en dash, as the README writes them.
    const std::string minus = "\u2212", dash = "\u2013";

    const auto feedback = parameterTable[kDelayFeedback].control;
    // Feedback and LowCut put the dash tight between numbers, as in 0–110 %. HighCut spaces the
    // dash and gives its top in kHz (500 Hz – 20 kHz). Gain's minimum is negated and written after
    // the minus sign.
    EXPECT_EQ (rangeIn ("DelayFeedback"), number (feedback.minimum) + dash + number (feedback.maximum) + " %");
    EXPECT_EQ (rangeIn ("HighCut"), number (HighCutLaw::lowestHz) + " Hz " + dash + " " + number (HighCutLaw::highestHz / 1000.0f) + " kHz");
    EXPECT_EQ (rangeIn ("LowCut"), number (LowCutLaw::lowestHz) + dash + number (LowCutLaw::highestHz) + " Hz");
    const auto gain = parameterTable[kGain].control;
    EXPECT_EQ (rangeIn ("Gain"), minus + number (-gain.minimum) + " " + dash + " +" + number (gain.maximum) + " dB");
}
