// selvane-artwork OUTPUT_DIR: draws every picture of the editor, at 1x under
// the names the build embeds and at 2x (for HiDPI screens) under the same
// names with "_2x" before the extension, and the application's icon at each
// size the desktop asks for (selvaneIconSIZE.png).

#include "tools/artwork/Artwork.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
// How a picture's image becomes bytes on disk; write() turns each value into a call to one writer.
enum class Format
{
    rgbaPng,
    palettePng,
    jpeg
};

// One file of the editor's artwork: its name at 1x, the writer to use, and a function that draws
// it at a given number of image pixels per point. main() draws each entry at scales 1 and 2.
struct Picture
{
    juce::String fileName;
    Format format;
    std::function<juce::Image (int scale)> draw;
};

// The HiDPI partner's name goes before the last dot: "gear.png" at scale 2 gives "gear_2x.png". At
// scale 1 the name stays as it is.
juce::String fileNameAt (const juce::String& fileName, int scale)
{
    if (scale == 1)
        return fileName;
    return fileName.upToLastOccurrenceOf (".", false, false) + "_" + juce::String (scale) + "x"
         + fileName.fromLastOccurrenceOf (".", true, false);
}

// Draws the picture fresh at this scale, then hands the image to the writer its format names.
// JPEGs are written at quality 0.92. The result is the writer's success flag.
bool write (const Picture& picture, int scale, const juce::File& dir)
{
    using namespace artwork;
    const auto image = picture.draw (scale);
    const auto file = dir.getChildFile (fileNameAt (picture.fileName, scale));
    switch (picture.format)
    {
        case Format::rgbaPng:    return writePng (image, file);
        case Format::palettePng: return writePalettePng (image, file);
        case Format::jpeg:       return writeJpeg (image, file, 0.92f);
    }
    // Reached only if the format holds none of the three listed values.
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: selvane-artwork OUTPUT_DIR\n");
        return 2;
    }
    // Keeps JUCE's GUI subsystems initialised until main returns, because the fonts and images
    // used for drawing depend on them.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative OUTPUT_DIR is resolved against the working directory.
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! dir.createDirectory())
    {
        std::fprintf (stderr, "selvane-artwork: cannot create %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }

    using namespace artwork;
    std::vector<Picture> pictures {
        { "cassettePhoto.jpg", Format::jpeg, cassettePhoto },
        { "Fond_InterfaceSelvane_epuree.jpg", Format::jpeg, cassetteOutline },
        { "bouton_Time.png", Format::rgbaPng, [] (int scale) { return knobFilmstrip (crimson, true, scale); } },
        { "bouton_Fdback.png", Format::rgbaPng, [] (int scale) { return knobFilmstrip (teal, false, scale); } },
        { "Bouton_slider.png", Format::rgbaPng, sliderRing },
        { "gear.png", Format::rgbaPng, gear },
        { "welcomePanel.png", Format::rgbaPng, welcomePanel },
    };
    // Four words in two states give eight palette PNGs, such as "Short_on.png" and "Sync_off.png".
    // The lambda copies word and on, because it runs later inside write().
    for (const char* word : { "Short", "Mid", "Long", "Sync" })
        for (bool on : { true, false })
            pictures.push_back ({ juce::String (word) + (on ? "_on.png" : "_off.png"), Format::palettePng,
                                  [word, on] (int scale) { return modeTab (word, on, scale); } });

    // All 1x files are written before any 2x file. The first failure stops the run with exit code
    // 1, and files written before it stay on disk.
    for (int scale : { 1, 2 })
        for (const auto& picture : pictures)
            if (! write (picture, scale, dir))
            {
                std::fprintf (stderr, "selvane-artwork: writing %s failed\n", fileNameAt (picture.fileName, scale).toRawUTF8());
                return 1;
            }
    // Icons are drawn once, at their pixel size, with no 2x partner.
    for (int size : appIconSizes)
    {
        const auto name = "selvaneIcon" + juce::String (size) + ".png";
        if (! writePng (appIcon (size), dir.getChildFile (name)))
        {
            std::fprintf (stderr, "selvane-artwork: writing %s failed\n", name.toRawUTF8());
            return 1;
        }
    }
    // The count is doubled for the two scales: 7 listed pictures plus 8 tabs give 30 files, plus 6
    // icons.
    std::printf ("wrote %d pictures and %d icons to %s\n", (int) pictures.size() * 2, (int) std::size (appIconSizes),
                 dir.getFullPathName().toRawUTF8());
    return 0;
}
