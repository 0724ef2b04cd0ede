/*
 * Pins down the text helpers used by state documents. formatParameterValue writes a value with at
 * most six significant digits and no trailing zeros. parseIntegerText reads an integer the way
 * atoi does, but saturates instead of overflowing.
 */
#include "state/StateText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace selvane;

TEST (StateText, ParameterValuesReadWithSixSignificantDigits)
{
    EXPECT_EQ (formatParameterValue (0.33f), "0.33");
    EXPECT_EQ (formatParameterValue (0.5f), "0.5");
    EXPECT_EQ (formatParameterValue (0.9f), "0.9");
    EXPECT_EQ (formatParameterValue (0.0f), "0");
    EXPECT_EQ (formatParameterValue (-0.0f), "0");   // "-0" would read back as +0 and not as itself
    EXPECT_EQ (formatParameterValue (1.0f), "1");
    // Rounding to six significant digits turns 0.123456789 into 0.123457.
    EXPECT_EQ (formatParameterValue (0.123456789), "0.123457");
    EXPECT_EQ (formatParameterValue (-2.5), "-2.5");
}

struct IntegerTextCase
{
    const char* text;
    int value;
};

class IntegerText : public ::testing::TestWithParam<IntegerTextCase> {};

TEST_P (IntegerText, ReadsLikeAtoiAndSaturates)
{
    EXPECT_EQ (parseIntegerText (GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Leading blanks and a sign are taken, reading stops at the first non-digit (so "12.9" is 12), no
// digits give 0, and overflow stops at int's minimum or maximum.
INSTANTIATE_TEST_SUITE_P (
    Texts, IntegerText,
    ::testing::Values (IntegerTextCase { "42", 42 }, IntegerTextCase { "  -1", -1 }, IntegerTextCase { "+7x", 7 },
                       IntegerTextCase { "abc", 0 }, IntegerTextCase { "", 0 }, IntegerTextCase { "12.9", 12 },
                       IntegerTextCase { "99999999999999999999", std::numeric_limits<int>::max() },
                       IntegerTextCase { "-99999999999999999999", std::numeric_limits<int>::min() },
                       IntegerTextCase { "-2147483648", std::numeric_limits<int>::min() }));
