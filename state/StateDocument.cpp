#include "state/StateDocument.h"

#include "state/StateText.h"
#include "state/XmlChars.h"
#include "state/WellFormedXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace selvane::state
{
namespace
{
constexpr std::size_t headerSize = 8;
constexpr const char* rootTag = "Root";
constexpr const char* midiChannelTag = "idxMidiChannel";
constexpr const char* backgroundTag = "idxGUI";

// Element order of the document: parameters by their state tags first.
constexpr std::array<int, numParameters> savedParameterOrder {
    kHighCut, kLowCut, kDelayTime, kDelayFeedback, kBalance, kPingPong, kDryWet, kGain, kMode
};

// Only a well-formed document is read: on broken markup (a text ending inside
// an entity, a comment or a tag, a stray processing instruction) the reader
// sessions were written for read past the end of the text or looped for ever,
// and it descended one call per level, so a state nested many thousands deep
// overflowed the host thread's stack. Anything else is unreadable data and is
// ignored as a whole. Our document is two levels deep.
constexpr int deepestAcceptedNesting = 16;

// White space as the reader sessions were written for saw it in the "C"
// locale, in numbers and in text alike.
bool isSpace (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit (char c) { return c >= '0' && c <= '9'; }

std::uint32_t littleEndian (const char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (unsigned char) bytes[i];
    return value;
}

// The document is written in ASCII (tags and numbers). Any other byte is read
// as '?': nothing the state holds is written with such bytes, and the
// framework's UTF-8 reader stepped past the end of the text on a malformed
// sequence. The text ends at the first zero byte (docs/compatibility.md).
std::string asciiText (const char* bytes, std::size_t length)
{
    std::string text (bytes, strnlen (bytes, length));
    for (auto& c : text)
        if ((unsigned char) c >= 0x80)
            c = '?';
    return text;
}

void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
        return;
    }
    if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
    }
    else
    {
        if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
        }
        out += (char) (0x80 | ((c >> 6) & 0x3f));
    }
    out += (char) (0x80 | (c & 0x3f));
}

bool equalsIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    return true;
}

// An element right below the root: its tag, and the text of everything in it
// joined in document order. As sessions were read, a run of text between two
// pieces of markup counts only if something in it is not white space
// (comments inside a run are left out; a CDATA section always counts).
struct Element
{
    std::string_view tag;
    std::string text;
};

// Reads the elements right below the root of a document already found
// well-formed, so it looks only for what it needs.
class ElementReader
{
public:
    explicit ElementReader (std::string_view t) : text (t) {}

    std::vector<Element> elementsBelowRoot()
    {
        std::vector<Element> elements;
        skipProlog();
        if (! startTag())
            return elements;   // "<Root/>"

        int depth = 1;
        std::string run;
        bool runCounts = false;
        auto endRun = [&] {
            if (runCounts && depth >= 2)
                elements.back().text += run;
            run.clear();
            runCounts = false;
        };

        while (depth > 0 && at < text.size())
        {
            const char c = text[at];
            if (c == '&')
            {
                const auto before = run.size();
                reference (run);
                for (auto i = before; i < run.size(); ++i)
                    runCounts = runCounts || ! isSpace (run[i]);
            }
            else if (c != '<')
            {
                run += c;
                runCounts = runCounts || ! isSpace (c);
                ++at;
            }
            else if (startsWith ("<!--"))
            {
                skipPast ("-->");
            }
            else
            {
                endRun();
                if (startsWith ("<![CDATA["))
                {
                    const auto start = at + 9;
                    skipPast ("]]>");
                    if (depth >= 2)
                        elements.back().text += text.substr (start, at - 3 - start);
                }
                else if (startsWith ("</"))
                {
                    skipPast (">");
                    --depth;
                }
                else
                {
                    if (depth == 1)
                        elements.push_back ({ nameAt (at + 1), {} });
                    if (startTag())
                        ++depth;
                }
            }
        }
        return elements;
    }

private:
    std::string_view text;
    std::size_t at = 0;

    bool startsWith (std::string_view s) const { return text.substr (at, s.size()) == s; }

    void skipPast (std::string_view closing)
    {
        const auto found = text.find (closing, at);
        at = found == std::string_view::npos ? text.size() : found + closing.size();
    }

    std::string_view nameAt (std::size_t start) const
    {
        auto end = start;
        while (end < text.size() && xml::isNameChar (text[end]))
            ++end;
        return text.substr (start, end - start);
    }

    void skipProlog()
    {
        for (;;)
        {
            while (at < text.size() && isSpace (text[at]))
                ++at;
            if (startsWith ("<!--"))     skipPast ("-->");
            else if (startsWith ("<?"))  skipPast ("?>");
            else                         return;
        }
    }

    // Steps over a start tag, quoted attribute values and all; true if the
    // element has content ("<a>"), false if it is empty ("<a/>").
    bool startTag()
    {
        char quote = 0;
        for (++at; at < text.size(); ++at)
        {
            const char c = text[at];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                ++at;
                return text[at - 2] != '/';
            }
        }
        return false;
    }

    // "&amp;" and the other four, or a character reference, as UTF-8.
    void reference (std::string& out)
    {
        static constexpr std::pair<std::string_view, char> named[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };
        for (const auto& [entity, character] : named)
            if (startsWith (entity))
            {
                at += entity.size();
                out += character;
                return;
            }

        at += 2;   // "&#"
        const bool hex = text[at] == 'x';
        if (hex)
            ++at;
        const int base = hex ? 16 : 10;
        std::uint32_t code = 0;
        for (; text[at] != ';'; ++at)
            code = code * (std::uint32_t) base + (std::uint32_t) xml::digitValue (text[at], base);
        ++at;
        appendUtf8 (out, code);
    }
};

// "idxGUI" is read as a number and truncated towards zero; nonsense leaves it alone.
std::optional<int> backgroundIndexFrom (const std::string& text)
{
    const float value = (float) readNumber (text);
    if (! std::isfinite (value))
        return std::nullopt;
    const double truncated = std::trunc ((double) value);
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return (int) std::min (highest, std::max (lowest, truncated));
}

void addElement (std::string& document, std::string_view tag, const std::string& text)
{
    document.append ("<").append (tag).append (">").append (text).append ("</").append (tag).append (">");
}
} // namespace

std::string documentText (const std::array<float, numParameters>& values, const Settings& settings)
{
    std::string document = std::string ("<") + rootTag + ">";
    for (int index : savedParameterOrder)
        addElement (document, parameterTable[(size_t) index].stateTag, formatParameterValue (values[(size_t) index]));

    addElement (document, midiChannelTag, std::to_string (settings.midiChannel));

    for (int index : savedParameterOrder)
        addElement (document, parameterTable[(size_t) index].midiMapTag, std::to_string (settings.midiMap[(size_t) index]));

    addElement (document, backgroundTag, std::to_string (settings.background));
    return document + "</" + rootTag + ">";
}

std::vector<char> wrap (std::string_view text)
{
    std::vector<char> block (headerSize + text.size() + 1, 0);
    const auto put = [&] (std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            block[offset + (std::size_t) i] = (char) ((value >> (8 * i)) & 0xff);
    };
    put (0, magic);
    put (4, (std::uint32_t) text.size());
    std::memcpy (block.data() + headerSize, text.data(), text.size());
    return block;
}

std::optional<std::vector<Assignment>> read (const void* data, std::size_t size)
{
    if (data == nullptr || size < headerSize + 1)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);
    if (littleEndian (bytes) != magic)
        return std::nullopt;

    const auto length = (std::int32_t) littleEndian (bytes + 4);
    if (length <= 0)
        return std::nullopt;

    const auto text = asciiText (bytes + headerSize, std::min ((std::size_t) length, size - headerSize));
    if (! isWellFormedXml (text, deepestAcceptedNesting))
        return std::nullopt;

    std::vector<Assignment> assignments;
    for (const auto& element : ElementReader (text).elementsBelowRoot())
    {
        for (int index = 0; index < numParameters; ++index)
            if (equalsIgnoringCase (element.tag, parameterTable[(size_t) index].stateTag))
                assignments.push_back ({ Assignment::Target::parameter, index, (float) readNumber (element.text), 0 });

        if (equalsIgnoringCase (element.tag, midiChannelTag))
            assignments.push_back ({ Assignment::Target::midiChannel, -1, 0.0f, parseIntegerText (element.text.c_str()) });

        for (int index = 0; index < numParameters; ++index)
            if (equalsIgnoringCase (element.tag, parameterTable[(size_t) index].midiMapTag))
                assignments.push_back ({ Assignment::Target::midiController, index, 0.0f, parseIntegerText (element.text.c_str()) });

        if (equalsIgnoringCase (element.tag, backgroundTag))
            if (const auto background = backgroundIndexFrom (element.text))
                assignments.push_back ({ Assignment::Target::background, -1, 0.0f, *background });
    }
    return assignments;
}

// At most 18 significant digits go to the conversion, which rounds once: the
// digits after them only move the exponent; zeros before the first significant
// digit are dropped only ahead of the decimal point. An exponent beyond the
// double range gives 0 or infinity.
double readNumber (std::string_view text) noexcept
{
    constexpr int maxSignificantDigits = 18;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto charAt = [&] (std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto lower = [] (char c) { return (char) (c | 0x20); };

    std::size_t at = 0;
    while (isSpace (charAt (at)))
        ++at;

    char buffer[32] = {};
    std::size_t written = 0;
    bool negative = false;
    if (charAt (at) == '-' || charAt (at) == '+')
    {
        negative = charAt (at) == '-';
        if (negative)
            buffer[written++] = '-';
        ++at;
    }

    if (lower (charAt (at)) == 'n')
        return lower (charAt (at + 1)) == 'a' && lower (charAt (at + 2)) == 'n' ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    if (lower (charAt (at)) == 'i')
        return lower (charAt (at + 1)) == 'n' && lower (charAt (at + 2)) == 'f' ? (negative ? -infinity : infinity) : 0.0;

    int significantDigits = 0, extraExponent = 0;
    bool decimalPoint = false, leadingZeros = false;
    for (;; ++at)
    {
        const char c = charAt (at);
        if (isDigit (c))
        {
            if (significantDigits >= maxSignificantDigits)
            {
                if (! decimalPoint)
                    ++extraExponent;
                continue;
            }
            if (! decimalPoint && significantDigits == 0 && c == '0')
            {
                leadingZeros = true;
                continue;
            }
            buffer[written++] = c;
            ++significantDigits;
        }
        else if (! decimalPoint && c == '.')
        {
            buffer[written++] = '.';
            decimalPoint = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && significantDigits == 0)
        return 0.0;

    // The exponent, written as three digits (a digit's place may hold a
    // character past '9' when the exponent has four: the conversion stops there).
    const auto writeExponent = [&] (int exponent) {
        for (int divisor = 100; divisor > 1; divisor /= 10)
        {
            const int digit = exponent / divisor;
            buffer[written++] = (char) ('0' + digit);
            exponent -= digit * divisor;
        }
        buffer[written++] = (char) ('0' + exponent);
    };

    bool negativeExponent = false;
    if (lower (charAt (at)) == 'e')
    {
        buffer[written++] = 'e';
        std::size_t digitsAt = at + 1;
        bool positive = true;
        if (charAt (digitsAt) == '-' || charAt (digitsAt) == '+')
            positive = charAt (digitsAt++) == '+';

        // Wraps at 32 bits on absurd lengths, as the framework's int did in practice.
        std::uint32_t exponent = 0;
        for (; isDigit (charAt (digitsAt)); ++digitsAt)
            if (charAt (digitsAt) != '0' || exponent != 0)
                exponent = exponent * 10u + (std::uint32_t) (charAt (digitsAt) - '0');

        const auto wrapped = (std::int64_t) (std::int32_t) exponent;
        const std::int64_t signedExponent = extraExponent + (positive ? wrapped : -wrapped);
        if (signedExponent < std::numeric_limits<double>::min_exponent10 - 1)
            return negative ? -0.0 : 0.0;
        if (signedExponent > std::numeric_limits<double>::max_exponent10 + 1)
            return negative ? -infinity : infinity;
        if (signedExponent < 0)
        {
            buffer[written++] = '-';
            negativeExponent = true;
        }
        writeExponent ((int) std::abs (signedExponent));
    }
    else if (extraExponent > 0)
    {
        buffer[written++] = 'e';
        writeExponent (extraExponent);
    }

    double value = 0.0;
    const auto result = std::from_chars (buffer, buffer + written, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = negativeExponent ? (negative ? -0.0 : 0.0) : (negative ? -infinity : infinity);
    return value;
}
} // namespace selvane::state
