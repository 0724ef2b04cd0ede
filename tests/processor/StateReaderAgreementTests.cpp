// The saved-state reader against the framework's XML reader and number
// reader, which read every session saved so far: for generated documents
// (well-formed and broken) and the fuzzers' state inputs, the same
// assignments bit for bit; for generated numbers, the same doubles.
//
// In documents the framework's element texts are read by our number reader:
// on an exponent of ten digits or more the framework's own overflows a signed
// int (undefined behaviour, which the sanitizer builds stop on), and numbers
// are compared with it on their own below.

#include "dsp/ParameterTable.h"
#include "state/StateDocument.h"
#include "state/StateText.h"
#include "state/WellFormedXml.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

using namespace selvane;
using Target = state::Assignment::Target;

namespace
{
// How sessions were read: the framework's parser and its getAllSubText, over
// the same unpacking.
std::optional<std::vector<state::Assignment>> readWithTheFramework (const void* data, size_t size)
{
    // Fewer than 9 bytes leaves no room for the 8-byte header plus at least one byte of text.
    if (data == nullptr || size < 9)
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != state::magic)
        return std::nullopt;
    // The length is read as signed, so 0xffffffff becomes −1 and is refused along with zero.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return std::nullopt;
    // The text is capped at the bytes actually present after the header, whatever the length
    // claims.
    std::string text (bytes + 8, std::min ((size_t) length, size - 8));
    // The text stops at the first zero byte, as it would when read as a C string.
    text.resize (std::strlen (text.c_str()));
    for (auto& c : text)
        if ((unsigned char) c >= 0x80)
            c = '?';
    // The same well-formedness check that refuses a document here gates the framework parser, so
    // broken markup gives no assignments at all.
    if (! isWellFormedXml (text, 16))
        return std::nullopt;
    const auto document = juce::parseXML (juce::String (text.c_str()));
    if (document == nullptr)
        return std::nullopt;

    std::vector<state::Assignment> assignments;
    // Only direct children of the root are matched, in document order. A tag that matches several
    // tables pushes one assignment for each match.
    for (const auto* child : document->getChildIterator())
    {
        const auto& tag = child->getTagName();
        const auto subText = child->getAllSubText();
        for (int index = 0; index < numParameters; ++index)
            if (tag.equalsIgnoreCase (parameterTable[(size_t) index].stateTag))
                assignments.push_back ({ Target::parameter, index, (float) state::readNumber (subText.toStdString()), 0 });
        if (tag.equalsIgnoreCase ("idxMidiChannel"))
            assignments.push_back ({ Target::midiChannel, -1, 0.0f, parseIntegerText (subText.toRawUTF8()) });
        for (int index = 0; index < numParameters; ++index)
            if (tag.equalsIgnoreCase (parameterTable[(size_t) index].midiMapTag))
                assignments.push_back ({ Target::midiController, index, 0.0f, parseIntegerText (subText.toRawUTF8()) });
        if (tag.equalsIgnoreCase ("idxGUI"))
        {
            // The GUI index is read as a float, non-finite values are skipped, and the rest is
            // truncated toward zero and clamped to the int range, so 1.9 → 1, −0.9 → 0 and 1e30 →
            // INT_MAX.
            const float value = (float) state::readNumber (subText.toStdString());
            if (std::isfinite (value))
            {
                const double truncated = std::trunc ((double) value);
                assignments.push_back ({ Target::background, -1, 0.0f,
                                         (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, truncated) });
            }
        }
    }
    return assignments;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Both readers on the same bytes: the same verdict and the same assignments.
void expectAgreement (const std::vector<char>& bytes, const std::string& what)
{
    const auto ours = state::read (bytes.data(), bytes.size());
    const auto theirs = readWithTheFramework (bytes.data(), bytes.size());
    // The verdicts must agree first, and only then are the counts and each field compared.
    ASSERT_EQ (ours.has_value(), theirs.has_value()) << what;
    if (! ours)
        return;
    ASSERT_EQ (ours->size(), theirs->size()) << what;
    for (size_t i = 0; i < ours->size(); ++i)
    {
        const auto& a = (*ours)[i];
        const auto& b = (*theirs)[i];
        EXPECT_EQ (a.target, b.target) << what;
        EXPECT_EQ (a.parameter, b.parameter) << what;
        EXPECT_TRUE (sameBits (a.value, b.value) || (std::isnan (a.value) && std::isnan (b.value)))
            << a.value << " and " << b.value << " in " << what;
        EXPECT_EQ (a.integer, b.integer) << what;
    }
}

// A seeded mt19937 means each test sees the same sequence on every run. below(n) is uniform over
// 0..n−1 and needs n ≥ 1.
class Generator
{
public:
    explicit Generator (unsigned seed) : random (seed) {}

    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }
    template <size_t N>
    const char* pick (const char* const (&items)[N]) { return items[below ((int) N)]; }

    std::string number()
    {
        // The prefixes include whitespace, signs, and character references for a space and a '-'.
        static const char* const starts[] = { "", " ", "\t\n ", "+", "-", " -", "&#32;", "&#x2D;" };
        static const char* const words[] = { "nan", "NaN", "inf", "-inf", "Infinity", "n", "i", "x" };
        std::string s = pick (starts);
        if (below (10) == 0)
            return s + pick (words);
        // Most numbers have 0–2 integer digits, but one in four has up to 24, for long mantissas.
        // One digit in three is forced to '0' for leading and repeated zeros.
        const int integerDigits = below (4) == 0 ? below (25) : below (3);
        for (int i = 0; i < integerDigits; ++i)
            s += (char) ('0' + (below (3) == 0 ? 0 : below (10)));
        if (below (2) == 0)
        {
            s += '.';
            const int fraction = below (5) == 0 ? below (25) : below (8);
            for (int i = 0; i < fraction; ++i)
                s += (char) ('0' + (below (4) == 0 ? 0 : below (10)));
        }
        if (below (3) == 0)
        {
            s += below (2) == 0 ? 'e' : 'E';
            static const char* const signs[] = { "", "+", "-" };
            s += pick (signs);
            // Zero digits is allowed, which leaves a bare "e" with no exponent.
            const int digits = below (5);
            for (int i = 0; i < digits; ++i)
                s += (char) ('0' + below (10));
        }
        // Two of the six tails are empty. The rest add junk, a second number, a second fraction or
        // a dangling "e".
        static const char* const tails[] = { "", "", "abc", " 5", ".5", "e" };
        return s + pick (tails);
    }

    std::string content (int depth)
    {
        std::string s;
        const int pieces = below (7);
        for (int i = 0; i < pieces; ++i)
        {
            // Values 6 to 9 fall to the default, so a third of pieces are numbers. Nesting stops
            // once depth reaches 4.
            switch (below (12))
            {
                case 0:
                case 10: s += pick (spaces); break;
                case 11: s += "0123456789.e-"[below (13)]; break;   // a number split by markup
                case 1:  s += "<!--" + std::string (pick (spaces)) + "-->"; break;
                case 2:  s += "<![CDATA[" + (below (2) == 0 ? number() : std::string (pick (spaces))) + "]]>"; break;
                case 3:  s += pick (references); break;
                case 4:  if (depth < 4) s += element (depth + 1); break;
                case 5:  s += "<e/>"; break;
                default: s += number(); break;
            }
        }
        return s;
    }

    std::string element (int depth)
    {
        std::string tag = tagName();
        std::string open = "<" + tag;
        // One tag in six carries attributes whose values hold '>' and an escaped '&' followed by
        // '/'.
        if (below (6) == 0)
            open += " a='>' b=\"&amp;/\"";
        if (below (8) == 0)
            return open + "/>";
        return open + ">" + content (depth) + "</" + tag + ">";
    }

    std::string document()
    {
        std::string s = below (3) == 0 ? "<?xml version=\"1.0\"?> <!-- x -->" : "";
        s += "<Root>";
        const int children = below (12);
        for (int i = 0; i < children; ++i)
            s += below (6) == 0 ? std::string (pick (spaces)) : element (2);
        return s + "</Root>";
    }

    // A byte or a few changed, dropped or repeated: mostly no longer well-formed.
    std::string mutated (std::string s)
    {
        if (s.empty())
            return s;
        const auto at = (size_t) below ((int) s.size());
        // Each edit either replaces one byte with a markup character, erases 1–3 bytes, repeats
        // 1–4 bytes in place, or cuts the text short at that point.
        switch (below (4))
        {
            case 0:  s[at] = "<>&;/!-[]x0 \"'"[below (14)]; break;
            case 1:  s.erase (at, 1 + (size_t) below (3)); break;
            case 2:  s.insert (at, s.substr (at, 1 + (size_t) below (4))); break;
            default: s.resize (at); break;
        }
        return s;
    }

private:
    std::mt19937 random;
    static constexpr const char* spaces[] = { " ", "\n", "\r\n ", "\t", "" };
    static constexpr const char* references[] = { "&amp;", "&lt;", "&#48;", "&#x35;", "&#32;", "&#x2e;", "&#160;", "&#x2003;", "&#65;" };

    std::string tagName()
    {
        // One tag in four comes from a fixed list that includes case variants and a nested "root".
        // The rest are table tags, a third of them midiMap tags, and a fifth of those are
        // upper-cased.
        if (below (4) == 0)
        {
            static const char* const others[] = { "x", "IDXGUI", "idxMidiChannel", "idxGUI", "midiMapGAIN", "root" };
            return pick (others);
        }
        const auto& entry = parameterTable[(size_t) below (numParameters)];
        std::string tag = below (3) == 0 ? entry.midiMapTag : entry.stateTag;
        if (below (5) == 0)
            for (auto& c : tag)
                c = (char) std::toupper ((unsigned char) c);
        return tag;
    }
};
} // namespace

TEST (StateReaderAgreement, GeneratedDocumentsReadAsTheFrameworkReadThem)
{
    Generator generate (20261213);
    for (int i = 0; i < 4000; ++i)
    {
        const auto document = generate.document();
        expectAgreement (state::wrap (document), document);
        const auto broken = generate.mutated (document);
        expectAgreement (state::wrap (broken), broken);
        // The loop returns at the first failing case, so one mismatch does not flood the output.
        if (HasFailure())
            return;
    }
}

TEST (StateReaderAgreement, NumbersReadAsTheFrameworkReadThem)
{
    Generator generate (7);
    for (int i = 0; i < 50000; ++i)
    {
        const auto text = generate.number();
        if (text.find ('&') != std::string::npos)
            continue;   // a reference means something only inside a document
        const double ours = state::readNumber (text);
        // The framework's number reader is compared bit for bit, with NaN against NaN accepted.
        const double theirs = juce::String (text.c_str()).getDoubleValue();
        ASSERT_TRUE (std::memcmp (&ours, &theirs, sizeof (double)) == 0 || (std::isnan (ours) && std::isnan (theirs)))
            << '"' << text << "\": " << ours << " and " << theirs;
    }
}

TEST (StateReaderAgreement, TheFuzzersStateInputsReadAsTheFrameworkReadThem)
{
    int files = 0;
    for (const auto* folder : { "corpus/state", "regressions/state" })
    {
        // SELVANE_FUZZ_INPUTS is a path given to the build, and both folders are listed without
        // recursion.
        const auto dir = juce::File (SELVANE_FUZZ_INPUTS).getChildFile (folder);
        for (const auto& file : dir.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            const auto* bytes = static_cast<const char*> (data.getData());
            // As the fuzz target takes them: after the first byte, a document to
            // wrap or the bytes as they stand.
            if (data.getSize() < 1)
                continue;
            const std::string rest (bytes + 1, data.getSize() - 1);
            expectAgreement (state::wrap (rest), file.getFileName().toStdString());
            expectAgreement (std::vector<char> (rest.begin(), rest.end()), file.getFileName().toStdString());
            ++files;
        }
    }
    // At least one file must be read, so an empty or missing folder fails the test rather than
    // passing it.
    EXPECT_GT (files, 0);
}
