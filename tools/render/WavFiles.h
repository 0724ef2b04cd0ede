#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the renderer reads of a WAV file's layout beside the framework's
// reader, and what it mends in the header the framework writes.

// The bytes a file's data chunk declares, and those the file really holds
// after the chunk's header (fewer when the file was cut short).
struct WavDataSize
{
    juce::int64 declaredBytes;
    juce::int64 presentBytes;
};

// Found by walking the RIFF (or RF64) chunks; none when there is no data chunk.
std::optional<WavDataSize> wavDataSize (const juce::File& file);

// The framework writes mono and stereo float files with the 16-byte format
// chunk of WAVE_FORMAT_IEEE_FLOAT, which readers such as sox warn about:
// rewrites it in place as WAVE_FORMAT_EXTENSIBLE (IEEE float sub-format, the
// channel mask of mono or stereo) with the fact chunk that non-PCM formats
// carry. The header keeps its size, the samples stay where they are. A file
// already extensible (RF64, beyond 4 GB) is left as it is. False when the
// header is not the one expected or cannot be written.
bool makeFloatHeaderExtensible (const juce::File& file);
