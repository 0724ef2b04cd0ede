/*
 * Checks a text for well-formedness in one forward pass of a cursor, without building any tree.
 * Scanner holds the text and the position `at`. Each helper advances `at` on success and returns
 * false at the first fault, after which the whole check fails, so a failing helper may leave `at`
 * anywhere. document() reads the prolog and the root's start tag, then walks the content with a
 * stack of open element names, which both bounds the nesting and matches end tags. Nothing after
 * the root's end tag is scanned.
 */
#include "state/WellFormedXml.h"

#include "state/XmlChars.h"

#include <cstdint>
#include <vector>

namespace selvane
{
namespace
{
// Only the four XML white-space characters; vertical tab and form feed, which std::isspace
// accepts, are refused here.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

using xml::digitValue;
using xml::isNameChar;

// The characters XML allows in a document.
bool isXmlChar (std::uint64_t c)
{
    // Leaves out the surrogate range d800–dfff and fffe/ffff, so "&#xd800;" fails even though it
    // parses as a number.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff)
        || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

class Scanner
{
public:
    explicit Scanner (std::string_view t) : text (t) {}

    // deepestNesting counts open elements, with the root as one. With 0, any root that has content
    // fails, but an empty-element root such as "<a/>" passes because it is never entered.
    bool document (int deepestNesting)
    {
        if (! prolog())
            return false;

        std::string_view name;
        bool empty = false;
        if (! startTag (name, empty))
            return false;

        // The views point into text, so they stay valid only as long as the text the Scanner was
        // given.
        std::vector<std::string_view> open;   // the elements not yet closed, innermost last
        auto enter = [&] (std::string_view element) {
            if ((int) open.size() >= deepestNesting)
                return false;
            open.push_back (element);
            return true;
        };
        // An empty-element root leaves open empty, so the loop below is skipped and the document
        // ends right there.
        if (! empty && ! enter (name))
            return false;

        while (! open.empty())
        {
            // Running out of text while elements are still open fails, which covers an unclosed
            // root.
            if (at >= text.size())
                return false;

            if (text[at] == '&')
            {
                if (! reference())
                    return false;
            }
            else if (text[at] != '<')                { ++at; }
            else if (startsWith ("<!--"))            { if (! skipSection ("<!--", "-->")) return false; }
            else if (startsWith ("<![CDATA["))       { if (! skipSection ("<![CDATA[", "]]>")) return false; }
            else if (startsWith ("</"))
            {
                at += 2;
                // open never holds an empty name, because startTag refuses one, so "</>" fails
                // here. The comparison is case-sensitive: "</A>" does not close "<a>".
                if (readName() != open.back())
                    return false;
                skipSpace();
                // Allows "</a >" but not "</ a>", because the name is read before any white space
                // is skipped.
                if (! skip ('>'))
                    return false;
                open.pop_back();
            }
            else
            {
                // Any other '<', such as "<?" or "<!DOCTYPE", reaches startTag. There readName
                // finds no name at '?' or '!', and the check fails, which is how processing
                // instructions and declarations among the elements are refused.
                if (! startTag (name, empty))
                    return false;
                if (! empty && ! enter (name))
                    return false;
            }
        }
        return true;
    }

private:
    std::string_view text;
    size_t at = 0;

    bool startsWith (std::string_view s) const { return text.substr (at, s.size()) == s; }

    bool skip (char c)
    {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    }

    // A comment, CDATA section or processing instruction: its opening, then
    // anything up to its closing, which must be there.
    bool skipSection (std::string_view opening, std::string_view closing)
    {
        // The search starts past the opening so that the closing cannot overlap it.
        const auto found = text.find (closing, at + opening.size());
        if (found == std::string_view::npos)
            return false;
        at = found + closing.size();
        return true;
    }

    void skipSpace()
    {
        while (at < text.size() && isSpace (text[at]))
            ++at;
    }

    std::string_view readName()
    {
        const auto start = at;
        while (at < text.size() && isNameChar (text[at]))
            ++at;
        return text.substr (start, at - start);
    }

    // White space, comments and processing instructions before the root.
    bool prolog()
    {
        // A "<!DOCTYPE" is neither a comment nor a processing instruction, so the prolog ends at
        // it and startTag then fails on '!'. The XML declaration is skipped like any other
        // "<?...?>".
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))     { if (! skipSection ("<!--", "-->")) return false; }
            else if (startsWith ("<?"))  { if (! skipSection ("<?", "?>")) return false; }
            else                         return true;
        }
    }

    // "<name attr='value' ...>" or "<name ... />".
    bool startTag (std::string_view& name, bool& empty)
    {
        if (! skip ('<'))
            return false;
        name = readName();
        if (name.empty())
            return false;

        for (;;)
        {
            // before marks where this round began, so an attribute glued to the name or to the
            // previous value, as in "<a b='1'c='2'>", is refused because no white space moved the
            // cursor.
            const auto before = at;
            skipSpace();
            // Checked after skipping white space, so "<a />" and "<a/>" are both accepted.
            if (startsWith ("/>")) { at += 2; empty = true;  return true; }
            if (skip ('>'))        {          empty = false; return true; }
            if (at == before)
                return false;   // attributes are separated by white space
            if (readName().empty())
                return false;
            skipSpace();
            if (! skip ('='))
                return false;
            skipSpace();
            if (! attributeValue())
                return false;
        }
    }

    bool attributeValue()
    {
        // A raw '<' inside a value fails, each '&' must start a valid reference, and a value left
        // unterminated fails when skip (quote) meets the end.
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return false;
        const char quote = text[at++];
        while (at < text.size() && text[at] != quote)
        {
            if (text[at] == '<')
                return false;
            if (text[at] == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++at;
            }
        }
        return skip (quote);
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;" or "&#x41;".
    bool reference()
    {
        // Entity names are matched case-sensitively, so "&AMP;" falls through to the "&#" test and
        // fails.
        for (std::string_view entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWith (entity))
            {
                at += entity.size();
                return true;
            }

        if (! startsWith ("&#"))
            return false;
        at += 2;
        const bool hex = skip ('x');
        const int base = hex ? 16 : 10;
        const size_t mostDigits = hex ? 8 : 12;   // longer ones the framework's reader misreads
        std::uint64_t value = 0;
        size_t digits = 0;
        // Leading zeros count as digits: "&#0000000000065;" has 13 digits and fails, although its
        // value is 65.
        for (; at < text.size() && digitValue (text[at], base) >= 0; ++at, ++digits)
            value = value * (std::uint64_t) base + (std::uint64_t) digitValue (text[at], base);
        // Refuses "&#;" and "&#x;" (no digits) and "&#x110000;" (above 0x10ffff). An uppercase
        // "&#X41;" also fails, because skip ('x') takes only a lowercase 'x', and 'X' is no
        // decimal digit.
        return digits > 0 && digits <= mostDigits && isXmlChar (value) && skip (';');
    }
};
} // namespace

bool isWellFormedXml (std::string_view text, int deepestNesting) noexcept
{
    return Scanner (text).document (deepestNesting);
}
} // namespace selvane
