/*
 * Maps each picture Id to its embedded 1x and 2x image data and decodes it through JUCE's
 * ImageCache. While at least one KeepDecoded object is alive, each decoded image is also held in a
 * list, so the cache cannot drop it. The list is cleared when the last keeper closes. forContext
 * picks the 2x partner of an already decoded 1x image on screens that scale above one.
 */
#include "editor/Pictures.h"

#include "BinaryData.h"

#include <algorithm>
#include <vector>

namespace pictures
{
namespace
{
struct Entry
{
    Id id;
    const char* data;
    int size;
    const char* data2x;
    int size2x;
};

// The macro pastes the resource name and extension into the four BinaryData symbols. For example,
// gear/png becomes gear_png, gear_pngSize, gear_2x_png and gear_2x_pngSize.
#define SELVANE_PICTURE(id, name, ext) \
    { Id::id, BinaryData::name##_##ext, BinaryData::name##_##ext##Size, BinaryData::name##_2x_##ext, BinaryData::name##_2x_##ext##Size }

const Entry entries[] = {
    SELVANE_PICTURE (cassettePhoto, cassettePhoto, jpg),
    SELVANE_PICTURE (outlineBackground, Fond_InterfaceSelvane_epuree, jpg),
    SELVANE_PICTURE (timeKnob, bouton_Time, png),
    SELVANE_PICTURE (feedbackKnob, bouton_Fdback, png),
    SELVANE_PICTURE (sliderRing, Bouton_slider, png),
    SELVANE_PICTURE (gear, gear, png),
    SELVANE_PICTURE (shortOn, Short_on, png),
    SELVANE_PICTURE (shortOff, Short_off, png),
    SELVANE_PICTURE (midOn, Mid_on, png),
    SELVANE_PICTURE (midOff, Mid_off, png),
    SELVANE_PICTURE (longOn, Long_on, png),
    SELVANE_PICTURE (longOff, Long_off, png),
    SELVANE_PICTURE (syncOn, Sync_on, png),
    SELVANE_PICTURE (syncOff, Sync_off, png),
    SELVANE_PICTURE (welcomePanel, welcomePanel, png),
};

#undef SELVANE_PICTURE

// This counts the KeepDecoded objects alive now. It is shared by every caller in the process.
int openKeepers = 0;

std::vector<juce::Image>& keptPictures()
{
    static std::vector<juce::Image> pictures;
    return pictures;
}

juce::Image decoded (const char* data, int size)
{
    auto image = juce::ImageCache::getFromMemory (data, size);
    auto& kept = keptPictures();
    // An image goes into the keep-list only once, and only while a keeper is open. Invalid decodes
    // are never kept.
    if (openKeepers > 0 && image.isValid() && std::find (kept.begin(), kept.end(), image) == kept.end())
        kept.push_back (image);
    return image;
}

const Entry& entryFor (Id id)
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return entry;
    // An unknown Id asserts in debug builds and falls back to the first entry.
    jassertfalse;
    return entries[0];
}
} // namespace

juce::Image get (Id id)
{
    const auto& entry = entryFor (id);
    return decoded (entry.data, entry.size);
}

juce::Image get2x (Id id)
{
    const auto& entry = entryFor (id);
    return decoded (entry.data2x, entry.size2x);
}

bool isAboveOneX (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.001f;
}

juce::Image forContext (juce::Graphics& g, const juce::Image& oneX)
{
    if (! oneX.isValid() || ! isAboveOneX (g))
        return oneX;
    // A 1x image is matched to its entry by looking up the cache under the data pointer's key. An
    // image not found in the table is returned unchanged.
    for (const auto& entry : entries)
        if (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) entry.data) == oneX)  // the cache's key for it, no decoding
        {
            auto partner = decoded (entry.data2x, entry.size2x);
            // If the 2x data fails to decode, the 1x image is still drawn.
            return partner.isValid() ? partner : oneX;
        }
    return oneX;
}

KeepDecoded::KeepDecoded() { ++openKeepers; }

KeepDecoded::~KeepDecoded()
{
    // Only the last keeper to close releases the images. Nested keepers therefore keep them alive
    // until the outermost one ends.
    if (--openKeepers == 0)
        keptPictures().clear();
}
} // namespace pictures
