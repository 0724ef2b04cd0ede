#pragma once

// The characters the saved document's markup is read by, shared by the
// well-formedness check and the reader so both see the same names and
// references.
namespace selvane::xml
{
// Letters, digits and "_-:.", as the framework's XML reader reads names.
inline bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

// A digit of a character reference in base 10 or 16, or -1.
inline int digitValue (char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')      value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}
} // namespace selvane::xml
