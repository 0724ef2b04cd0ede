#pragma once

#include "dsp/ParameterTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The saved state: a one-line XML document, root "Root", inside the binary
// wrapper sessions already hold (docs/compatibility.md): magic 0x21324356,
// the text's length, the text without an XML declaration, a closing zero
// byte. The processor, the preset tools, the LV2 presets and the renderer
// all read and write documents here.
namespace selvane::state
{
constexpr std::uint32_t magic = 0x21324356;

// What the document holds besides the nine parameters.
struct Settings
{
    std::array<int, numParameters> midiMap {};  // each parameter's controller, -1 for none
    int midiChannel = 0;                        // 0: every channel, 1..16: that one
    int background = 0;                         // the editor's background picture
};

// The document of these values and settings, in the order sessions hold.
std::string documentText (const std::array<float, numParameters>& values, const Settings& settings);

// The binary block hosts store around a document.
std::vector<char> wrap (std::string_view documentText);

// What one element of a document sets. Elements apply in document order,
// each as it comes (a later one overrules an earlier one of the same tag).
struct Assignment
{
    enum class Target { parameter, midiChannel, midiController, background };
    Target target;
    int parameter = -1;  // the parameter (parameter, midiController)
    float value = 0.0f;  // parameter: the number read, non-finite ones included
    int integer = 0;     // midiChannel, midiController, background
};

// The assignments of a wrapped document, or nothing when the bytes are no
// state at all (too short, another magic, no text, markup that is not
// well-formed): such bytes are ignored as a whole. Tags are matched in any
// case; text an element does not understand reads as 0.
std::optional<std::vector<Assignment>> read (const void* data, std::size_t size);

// Reads a number the way the framework's reader does (and as sessions have
// been read): leading white space, a sign, "nan" and "inf", at most 18
// significant digits, an exponent; 0 where there is no number.
double readNumber (std::string_view text) noexcept;
} // namespace selvane::state
