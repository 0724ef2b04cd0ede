/*
 * Checks the state block end to end. wrap puts text behind a header. read checks the header and
 * the XML, then turns each element directly under the root into assignments. documentText writes
 * parameter values and settings, and readNumber parses numbers. The two helpers let tests pass
 * plain text through wrap and read, and find the last value a parameter receives. The
 * parameterised suites pair documents and number strings with the value each must yield, covering
 * comments, CDATA, character references, white space, overflow, signed zeros and NaN.
 */
#include "state/StateDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace selvane;
using Target = state::Assignment::Target;

namespace
{
// Wraps plain text in the block header first, so a test can hand read a document without building
// the magic and the length by hand.
std::optional<std::vector<state::Assignment>> readDocument (const std::string& document)
{
    const auto block = state::wrap (document);
    return state::read (block.data(), block.size());
}

// The value the last element for this parameter sets, if any.
std::optional<float> parameterIn (const std::vector<state::Assignment>& assignments, int parameter)
{
    // Stays empty when no assignment targets the parameter, and a later match overwrites an
    // earlier one, so duplicate elements resolve to the last.
    std::optional<float> value;
    for (const auto& a : assignments)
        if (a.target == Target::parameter && a.parameter == parameter)
            value = a.value;
    return value;
}
} // namespace

TEST (StateDocument, WrapperIsMagicLengthTextAndAClosingZero)
{
    const auto block = state::wrap ("<Root/>");
    // Four magic bytes, then the text's length 7 as four bytes with the low byte first, then the
    // seven characters and a zero byte that the length does not count.
    const unsigned char expected[] = { 0x56, 0x43, 0x32, 0x21, 7, 0, 0, 0, '<', 'R', 'o', 'o', 't', '/', '>', 0 };
    ASSERT_EQ (block.size(), sizeof (expected));
    EXPECT_EQ (std::memcmp (block.data(), expected, sizeof (expected)), 0);
}

TEST (StateDocument, WrittenDocumentReadsBackAsWhatWasWritten)
{
    std::array<float, numParameters> values;
    state::Settings settings;
    for (int i = 0; i < numParameters; ++i)
    {
        values[(size_t) i] = 0.125f * (float) i;   // six digits say each exactly
        settings.midiMap[(size_t) i] = i == 3 ? -1 : 20 + i;
    }
    settings.midiChannel = 16;
    settings.background = 1;

    const auto text = state::documentText (values, settings);
    EXPECT_EQ (text.rfind ("<Root><LowPass>", 0), 0u) << text;   // HighCut's tag first, as sessions hold it
    EXPECT_EQ (text.find ('\n'), std::string::npos);

    const auto assignments = readDocument (text);
    ASSERT_TRUE (assignments);
    // There is one value and one controller mapping for each parameter, plus the channel and the
    // background; parameter 3's mapping of -1 is still written as an element.
    ASSERT_EQ (assignments->size(), 2u * numParameters + 2u);
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (parameterIn (*assignments, i), values[(size_t) i]) << i;
    for (const auto& a : *assignments)
    {
        if (a.target == Target::midiController)
            EXPECT_EQ (a.integer, settings.midiMap[(size_t) a.parameter]);
        if (a.target == Target::midiChannel)
            EXPECT_EQ (a.integer, 16);
        if (a.target == Target::background)
            EXPECT_EQ (a.integer, 1);
    }
}

// What a hand-written or foreign document's elements read as.
struct ElementCase
{
    const char* document;
    float delayTime;
};

class ElementText : public ::testing::TestWithParam<ElementCase> {};

TEST_P (ElementText, IsEverythingInsideTheElementJoined)
{
    const auto assignments = readDocument (GetParam().document);
    ASSERT_TRUE (assignments) << GetParam().document;
    EXPECT_EQ (parameterIn (*assignments, kDelayTime), GetParam().delayTime) << GetParam().document;
}

// Covered here: tag names match in any case, the prolog and comments are skipped, and CDATA and
// child text are joined in order ("0." then "2" then "5"). Character references are decoded (&#48;
// is '0', &#x32; is '2'), an empty element or non-numeric text reads as 0, and of two duplicates
// the later wins.
INSTANTIATE_TEST_SUITE_P (
    Documents, ElementText,
    ::testing::Values (
        ElementCase { "<Root><DelayTime>0.25</DelayTime></Root>", 0.25f },
        ElementCase { "<?xml version=\"1.0\"?><!-- saved --><Root a='>'><delaytime>0.25</delaytime></Root>", 0.25f },
        ElementCase { "<Root><DelayTime><![CDATA[0.]]>2<x>5</x></DelayTime></Root>", 0.25f },
        ElementCase { "<Root><DelayTime>0.<!-- c -->25</DelayTime></Root>", 0.25f },
        ElementCase { "<Root><DelayTime>&#48;.&#x32;5</DelayTime></Root>", 0.25f },
        // a run of white space between two pieces of markup is left out...
        ElementCase { "<Root><DelayTime>0.<x/> <y/>25</DelayTime></Root>", 0.25f },
        // ...one with something else in it is not, white space and all
        ElementCase { "<Root><DelayTime>0.<x/> 25</DelayTime></Root>", 0.0f },
        // ...and a CDATA section always counts
        ElementCase { "<Root><DelayTime>0.<![CDATA[ ]]>25</DelayTime></Root>", 0.0f },
        ElementCase { "<Root><DelayTime/></Root>", 0.0f },
        ElementCase { "<Root><DelayTime>0.5</DelayTime><DelayTime>0.75</DelayTime></Root>", 0.75f },
        ElementCase { "<Root><DelayTime>abc</DelayTime></Root>", 0.0f }));

TEST (StateDocument, OnlyElementsRightBelowTheRootAreRead)
{
    // The element nested one level further and the loose text are both ignored, so only Gain
    // yields an assignment.
    const auto assignments = readDocument ("<Root><x><DelayTime>0.5</DelayTime></x>text<Gain>0.1</Gain></Root>");
    ASSERT_TRUE (assignments);
    ASSERT_EQ (assignments->size(), 1u);
    EXPECT_EQ ((*assignments)[0].parameter, kGain);
}

TEST (StateDocument, SettingsReadAsIntegersAndTheBackgroundTruncated)
{
    // The channel reads " 7x" as 7 and the oversized controller number saturates at int's maximum.
    // The background truncates -1.9 toward zero and clamps 1e30 to int's maximum.
    const auto assignments = readDocument ("<Root><idxMidiChannel> 7x</idxMidiChannel><midiMapGain>99999999999</midiMapGain>"
                                           "<idxGUI>-1.9</idxGUI><idxGUI>nan</idxGUI><idxGUI>1e30</idxGUI></Root>");
    ASSERT_TRUE (assignments);
    ASSERT_EQ (assignments->size(), 4u);   // "nan" leaves the background alone
    EXPECT_EQ ((*assignments)[0].target, Target::midiChannel);
    EXPECT_EQ ((*assignments)[0].integer, 7);
    EXPECT_EQ ((*assignments)[1].target, Target::midiController);
    EXPECT_EQ ((*assignments)[1].parameter, kGain);
    EXPECT_EQ ((*assignments)[1].integer, std::numeric_limits<int>::max());
    EXPECT_EQ ((*assignments)[2].integer, -1);
    EXPECT_EQ ((*assignments)[3].integer, std::numeric_limits<int>::max());
}

TEST (StateDocument, BytesThatAreNoStateAreRefusedAsAWhole)
{
    // Each of these gives no assignments at all rather than a partial list.
    EXPECT_FALSE (state::read (nullptr, 0));
    EXPECT_FALSE (readDocument (""));
    EXPECT_FALSE (readDocument ("Gain=0.1"));
    EXPECT_FALSE (readDocument ("<Root><Gain>0.1</Gain>"));
    EXPECT_FALSE (readDocument ("<Root><Gain>0.1</Gian></Root>"));
    EXPECT_FALSE (readDocument (std::string (20, '<') + "Root>"));
    // Twenty levels of <a> are wrapped around a <Root> that never closes; the block is refused as
    // a whole.
    std::string deep = "<Root>";
    for (int i = 0; i < 20; ++i)
        deep = "<a>" + deep + "</a>";
    EXPECT_FALSE (readDocument (deep));

    auto block = state::wrap ("<Root><Gain>0.1</Gain></Root>");
    block[0] = 0x57;   // another magic
    EXPECT_FALSE (state::read (block.data(), block.size()));
    block = state::wrap ("<Root><Gain>0.1</Gain></Root>");
    EXPECT_FALSE (state::read (block.data(), 8));   // the header alone
    std::memset (block.data() + 4, 0xff, 4);          // a negative length
    // Four 0xff bytes make the signed count -1, which is refused even though the rest of the block
    // is intact.
    EXPECT_FALSE (state::read (block.data(), block.size()));
}

TEST (StateDocument, TheTextEndsAtItsLengthOrItsFirstZeroByte)
{
    auto block = state::wrap ("<Root><Gain>0.1</Gain></Root><!-- more -->");
    block.resize (block.size() - 10);   // cut inside the comment after the root: still read
    // The cut also drops the closing zero and leaves the block shorter than its stated length. The
    // root has already closed, so what follows it does not matter.
    EXPECT_TRUE (state::read (block.data(), block.size()));

    block = state::wrap ("<Root><Gain>0.1</Gain></Root>");
    block[8 + 14] = 0;   // "<Root><Gain>0." then nothing
    // The text now ends at the zero byte, before the root closes, so nothing is read even though
    // the bytes after it are intact.
    EXPECT_FALSE (state::read (block.data(), block.size()));
}

// Numbers as sessions have always been read.
struct NumberCase
{
    const char* text;
    double value;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P (NumberText, ReadsAsSessionsWereRead)
{
    const double read = state::readNumber (GetParam().text);
    // NaN never equals itself, so a NaN expectation is checked by kind alone.
    if (std::isnan (GetParam().value))
        EXPECT_TRUE (std::isnan (read)) << GetParam().text;
    else
        EXPECT_EQ (read, GetParam().value) << '"' << GetParam().text << '"';
    // EXPECT_EQ counts -0.0 and +0.0 as equal, so the sign bit is compared on its own; this is
    // what tells "-0" from "-0.0".
    EXPECT_EQ (std::signbit (read), std::signbit (GetParam().value)) << '"' << GetParam().text << '"';
}

constexpr double inf = std::numeric_limits<double>::infinity();

// Leading white space and a sign are taken, trailing junk is ignored, and an exponent without
// digits is dropped ("5e" is 5). The nan and inf names match in any case, overflow gives infinity,
// and underflow gives a zero that keeps its sign.
INSTANTIATE_TEST_SUITE_P (
    Texts, NumberText,
    ::testing::Values (NumberCase { "0.33", 0.33 }, NumberCase { " \t\n0.25", 0.25 }, NumberCase { "+7", 7.0 },
                       NumberCase { "0.7abc", 0.7 }, NumberCase { "-2.5e1", -25.0 }, NumberCase { "1E-2", 0.01 },
                       NumberCase { "5e", 5.0 }, NumberCase { "5e+", 5.0 }, NumberCase { ".5", 0.5 },
                       NumberCase { "abc", 0.0 }, NumberCase { "", 0.0 }, NumberCase { "-", 0.0 },
                       NumberCase { "-0", 0.0 },          // no digit after the zeros: no number, and no sign
                       NumberCase { "-0.0", -0.0 }, NumberCase { "000123", 123.0 },
                       NumberCase { "nan", std::numeric_limits<double>::quiet_NaN() },
                       NumberCase { "-INF", -inf }, NumberCase { "inFinity", inf }, NumberCase { "nope", 0.0 },
                       NumberCase { "1e309", inf }, NumberCase { "1e310", inf }, NumberCase { "-1e-400", -0.0 },
                       NumberCase { "99999999999999999999e300", inf },
                       // 18 significant digits at most; later ones only count as places
                       NumberCase { "1234567890123456789012", 1.23456789012345678e21 },
                       NumberCase { "0.1234567890123456789", 0.123456789012345678 },
                       // zeros after the point count as digits: these are the 19th place
                       NumberCase { "0.0000000000000000001", 0.0 }));
