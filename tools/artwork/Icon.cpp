#include "tools/artwork/Artwork.h"

// The application's icon: the cassette of the editor on a crimson tile, drawn
// on a 256-unit square at each size the desktop asks for. Below 32 pixels the
// label and the window would be a blur: the reels alone stand on the body.

namespace artwork
{
namespace
{
using juce::Colour;

constexpr float units = 256.0f;
const Colour tileDark { 0xffa8002a };
const Colour body { 0xff1d2024 };
const Colour bodyEdge { 0xff3a3f46 };
const Colour paper { 0xfff3eee4 };
const Colour tapePack { 0xff3a2a22 };
const Colour hubGrey { 0xff8f949b };

void drawTile (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (crimson, 0.0f, 8.0f, tileDark, 0.0f, 248.0f, false));
    g.fillRoundedRectangle (8.0f, 8.0f, 240.0f, 240.0f, 44.0f);
}

void drawBody (juce::Graphics& g)
{
    g.setColour (body);
    g.fillRoundedRectangle (28.0f, 60.0f, 200.0f, 140.0f, 14.0f);
    g.setColour (bodyEdge);
    g.drawRoundedRectangle (29.5f, 61.5f, 197.0f, 137.0f, 13.0f, 3.0f);
}

// A reel seen through the window: the tape wound on it, the white hub, six teeth.
void drawReel (juce::Graphics& g, juce::Point<float> c, float tapeRadius)
{
    g.setColour (tapePack);
    g.fillEllipse (c.x - tapeRadius, c.y - tapeRadius, tapeRadius * 2.0f, tapeRadius * 2.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f);
    g.setColour (hubGrey);
    for (int tooth = 0; tooth < 6; ++tooth)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) tooth / 6.0f;
        const juce::Point<float> p (c.x + 9.0f * std::sin (a), c.y - 9.0f * std::cos (a));
        g.fillEllipse (p.x - 2.5f, p.y - 2.5f, 5.0f, 5.0f);
    }
    g.setColour (body);
    g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
}

void drawDetailedCassette (juce::Graphics& g)
{
    drawBody (g);
    g.setColour (paper);
    g.fillRoundedRectangle (42.0f, 72.0f, 172.0f, 86.0f, 8.0f);
    g.setColour (crimson);
    g.fillRect (42.0f, 80.0f, 172.0f, 6.0f);  // the label's stripe

    const juce::Rectangle<float> window (64.0f, 94.0f, 128.0f, 52.0f);
    g.setColour (teal);
    g.fillRoundedRectangle (window, 26.0f);
    g.saveState();
    g.reduceClipRegion ([&window] { juce::Path p; p.addRoundedRectangle (window, 26.0f); return p; }());
    drawReel (g, { 96.0f, 120.0f }, 24.0f);
    drawReel (g, { 160.0f, 120.0f }, 17.0f);
    g.restoreState();

    // the head opening below the label, with its two guide holes
    juce::Path opening;
    opening.startNewSubPath (76.0f, 200.0f);
    opening.lineTo (86.0f, 172.0f);
    opening.lineTo (170.0f, 172.0f);
    opening.lineTo (180.0f, 200.0f);
    opening.closeSubPath();
    g.setColour (bodyEdge);
    g.fillPath (opening);
    g.setColour (body);
    g.fillEllipse (96.0f, 180.0f, 10.0f, 10.0f);
    g.fillEllipse (150.0f, 180.0f, 10.0f, 10.0f);
}

void drawSimpleCassette (juce::Graphics& g)
{
    drawBody (g);
    g.setColour (juce::Colours::white);
    for (float x : { 88.0f, 168.0f })
        g.drawEllipse (x - 26.0f, 104.0f, 52.0f, 52.0f, 16.0f);
}
} // namespace

juce::Image appIcon (int pixels)
{
    juce::Image image (juce::Image::ARGB, pixels, pixels, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) pixels / units));
    drawTile (g);
    if (pixels >= 32)
        drawDetailedCassette (g);
    else
        drawSimpleCassette (g);
    return image;
}
} // namespace artwork
