/*
 * Reads and patches RIFF and RF64 WAV headers byte by byte, beside the framework's reader and
 * writer. wavDataSize walks the chunk list and compares the size a data chunk declares with the
 * bytes that follow it. In RF64 files it takes the 64-bit size from a ds64 chunk.
 * makeFloatHeaderExtensible checks the fixed 104-byte header the framework writes for mono and
 * stereo float. It then overwrites bytes 12 to 95 in place with an extensible fmt chunk, a fact
 * chunk and a smaller JUNK chunk, so the data chunk keeps its offset.
 */
#include "tools/render/WavFiles.h"

#include <array>
#include <cstring>

namespace
{
juce::uint32 le32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 le16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
bool isTag (const juce::uint8* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

// Writes v least significant byte first, the byte order of every RIFF header field.
void put32 (juce::uint8* p, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}
void put16 (juce::uint8* p, juce::uint16 v)
{
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
}
void putTag (juce::uint8* p, const char* tag) { std::memcpy (p, tag, 4); }
} // namespace

std::optional<WavDataSize> wavDataSize (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    const auto fileSize = in.getTotalLength();
    juce::uint8 header[12];
    if (in.read (header, 12) != 12 || ! isTag (header + 8, "WAVE"))
        return std::nullopt;
    const bool rf64 = isTag (header, "RF64");
    if (! rf64 && ! isTag (header, "RIFF"))
        return std::nullopt;

    juce::int64 rf64DataSize = -1;
    juce::uint8 chunk[8];
    // Each chunk is an 8-byte header (tag, then a 32-bit size) followed by its body. A short read
    // ends the walk with nothing.
    while (in.read (chunk, 8) == 8)
    {
        const juce::int64 size = le32 (chunk + 4);
        const auto bodyStart = in.getPosition();
        // The ds64 body's bytes 8 to 15 give the 64-bit data size, used instead of the data
        // chunk's own 32-bit field when the file is RF64.
        if (isTag (chunk, "ds64") && size >= 16)
        {
            juce::uint8 sizes[16];
            if (in.read (sizes, 16) != 16)
                return std::nullopt;
            rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        else if (isTag (chunk, "data"))
        {
            const juce::int64 declared = rf64 && rf64DataSize >= 0 ? rf64DataSize : size;
            // presentBytes runs to the end of the file, so a file cut short shows fewer bytes
            // present than declared.
            return WavDataSize { declared, fileSize - bodyStart };
        }
        // A body of odd size is followed by a pad byte, hence size & 1: a 7-byte chunk advances 8
        // bytes.
        if (! in.setPosition (bodyStart + size + (size & 1)))
            return std::nullopt;
    }
    return std::nullopt;
}

bool makeFloatHeaderExtensible (const juce::File& file)
{
    // The framework's header for mono and stereo: RIFF, a JUNK chunk of 52
    // bytes kept free for an RF64 header, a 16-byte fmt chunk, the data chunk.
    constexpr int headerBytes = 104;
    std::array<juce::uint8, headerBytes> h {};
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || in.read (h.data(), headerBytes) != headerBytes)
            return false;
    }
    if (isTag (h.data(), "RF64"))
        return true;
    // Checks the fixed layout field by field: a 52-byte JUNK body at 12, fmt at 72 with size 16
    // and format tag 3 (IEEE float), and data at 96 with its size at 100.
    if (! isTag (h.data(), "RIFF") || ! isTag (h.data() + 8, "WAVE") || ! isTag (h.data() + 12, "JUNK") || le32 (h.data() + 16) != 52
        || ! isTag (h.data() + 72, "fmt ") || le32 (h.data() + 76) != 16 || le16 (h.data() + 80) != 3 || ! isTag (h.data() + 96, "data"))
        return false;

    const auto channels = le16 (h.data() + 82);
    const auto sampleRate = le32 (h.data() + 84);
    const auto bytesPerSecond = le32 (h.data() + 88);
    const auto blockAlign = le16 (h.data() + 92);
    const auto bits = le16 (h.data() + 94);
    const auto dataBytes = le32 (h.data() + 100);
    // blockAlign must be non-zero because the frame count below divides by it.
    if ((channels != 1 && channels != 2) || blockAlign == 0)
        return false;

    // fmt (8 + 40), fact (8 + 4), JUNK (8 + 16): the 84 bytes from offset 12.
    std::array<juce::uint8, 84> mended {};
    auto* p = mended.data();
    putTag (p, "fmt ");
    put32 (p + 4, 40);
    put16 (p + 8, 0xfffe);                              // WAVE_FORMAT_EXTENSIBLE
    put16 (p + 10, channels);
    put32 (p + 12, sampleRate);
    put32 (p + 16, bytesPerSecond);
    put16 (p + 20, blockAlign);
    put16 (p + 22, bits);
    put16 (p + 24, 22);                                 // the extension's size
    put16 (p + 26, bits);                               // valid bits per sample
    put32 (p + 28, channels == 1 ? 0x4u : 0x3u);        // front centre; front left and right
    const juce::uint8 ieeeFloat[16] = { 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    std::memcpy (p + 32, ieeeFloat, 16);
    putTag (p + 48, "fact");
    put32 (p + 52, 4);
    // Frames are data bytes divided by block align: 96000 bytes of stereo float (8-byte frames)
    // give 12000.
    put32 (p + 56, dataBytes / blockAlign);             // frames
    // fmt (48) + fact (12) + JUNK (24) = 84 bytes, exactly the space the old JUNK (60) and fmt
    // (24) chunks took.
    putTag (p + 60, "JUNK");
    put32 (p + 64, 16);

    juce::FileOutputStream out (file);
    // The stream is moved back to byte 12 before writing, so the RIFF header and the samples are
    // not touched.
    if (! out.openedOk() || ! out.setPosition (12))
        return false;
    out.write (mended.data(), mended.size());
    out.flush();
    return out.getStatus().wasOk();
}
