// The two editor backgrounds (editor/Layout.h). Controls, hot spots and read-outs of
// the editor sit on top of them, so every feature here is placed where the
// editor puts the matching control.

#include "tools/artwork/Artwork.h"

#include "editor/Layout.h"
#include "dsp/ParameterTable.h"

namespace artwork
{
namespace
{
using juce::Colour;

// These are the editor's size in points. blankImage multiplies them by the scale, and drawInPoints
// lets every coordinate below stay in points.
constexpr int width = layout::editorWidth, height = layout::editorHeight;
juce::Point<float> centreOf (layout::Box box) { return { box.centreX(), box.centreY() }; }
// The reels are centred on the Feedback and Time controls' boxes, so the tape packs, hubs and
// outline circles sit under the knobs the editor places there.
const juce::Point<float> feedbackReel = centreOf (layout::controlBox (selvane::kDelayFeedback));
const juce::Point<float> timeReel = centreOf (layout::controlBox (selvane::kDelayTime));

// One slider row of the control panel: the slider's box from the layout, its caption, and the
// words printed under the low and high ends of its scale.
struct ControlRow
{
    layout::Box slider;
    juce::String caption;
    juce::String lowEnd;
    juce::String highEnd;
};

// The parameter id is used directly as an index into the table, so it must be a valid parameter.
const char* caption (int parameter) { return selvane::parameterTable[(size_t) parameter].caption; }
// Both formatters truncate instead of rounding: 19.9 Hz prints "19 Hz", 20000 Hz prints "20k" and
// 1500 Hz prints "1k".
juce::String hertz (float hz) { return juce::String ((int) hz) + " Hz"; }
juce::String kilohertz (float hz) { return juce::String ((int) (hz / 1000.0f)) + "k"; }

// The cut rows' ends are the laws' ends; the low cut's scale is printed from 0.
const ControlRow rows[] = {
    { layout::controlBox (selvane::kBalance), caption (selvane::kBalance), "L", "R" },
    { layout::controlBox (selvane::kPingPong), caption (selvane::kPingPong), "Direct", "Ping Pong" },
    { layout::controlBox (selvane::kLowCut), caption (selvane::kLowCut), "0", hertz (selvane::LowCutLaw::highestHz) },
    { layout::controlBox (selvane::kHighCut), caption (selvane::kHighCut), kilohertz (selvane::HighCutLaw::highestHz), hertz (selvane::HighCutLaw::lowestHz) },
    { layout::controlBox (selvane::kDryWet), caption (selvane::kDryWet), "Dry", "Wet" }
};

// A row's band, relative to its slider's top: the caption above the thumb's
// track, the scale's ticks and end words below everything a thumb covers
// (dot, ring and its shadow reach 9 px either side of the track).
constexpr float rowTop = -3.0f, rowBottom = 41.0f;
// These offsets are added to the slider's top y. For a slider at y = 100, the caption sits on
// baseline 109, the ticks span 130 to 132, the end words sit on baseline 139, and the row's band
// runs from 97 to 141.
constexpr float captionBaseline = 9.0f;
constexpr float tickTop = 30.0f, tickLength = 2.0f;
constexpr float endWordBaseline = 39.0f;

// The panels the rows sit in, and the gain fader's column beside them.
constexpr float panelLeft = 48.0f, panelRight = 196.0f;
// The gain column spans x 4 to 46 and y 55 to 301, to the left of the panels that start at x 48.
const juce::Rectangle<float> gainColumn { 4.0f, 55.0f, 42.0f, 246.0f };

// Small print on the panels: at least 9.5 px high, light grey on the dark grooves.
const Colour smallPrint { 0xffa3adb2 };

// Chooses between the textured photograph with a full cassette and the flat grey background with a
// white outline drawing. The style sets the fill, the heading colour and which cassette is drawn.
enum class Style
{
    photograph,
    outline
};

//==============================================================================
void drawTitleStrip (juce::Graphics& g)
{
    // The strip is 30 points high and darkens from top to bottom. Its last row, y 29, is repainted
    // lighter to make an edge.
    g.setGradientFill (juce::ColourGradient (Colour (0xff1a1b1d), 0, 0, Colour (0xff050505), 0, 30, false));
    g.fillRect (0, 0, width, 30);
    g.setColour (Colour (0xff2c2e31));
    g.fillRect (0, 29, width, 1);

    g.setColour (juce::Colours::white);
    g.setFont (font (Face::bold, 14.0f));
    // The half-white bar at x 108 separates the two words, and "SELVANE" starts 11 points after
    // it.
    drawSpacedText (g, "ORVELLE", 16.0f, 20.0f, 2.6f);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRect (108.0f, 8.0f, 1.0f, 15.0f);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (font (Face::light, 14.0f));
    drawSpacedText (g, "SELVANE", 119.0f, 20.0f, 2.6f);

    g.setColour (juce::Colours::white.withAlpha (0.72f));
    g.setFont (font (Face::regular, 10.0f));
    // The tag is measured with the same font and spacing it is drawn with, then shifted left by
    // that width so it ends at x 578.
    const float tagWidth = spacedTextWidth (g.getCurrentFont(), "TAPE ECHO", 1.8f);
    drawSpacedText (g, "TAPE ECHO", 578.0f - tagWidth, 19.5f, 1.8f);
}

// A recessed dark channel that controls and their read-outs sit in.
void drawGroove (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The order makes the groove look recessed. A light outline is drawn 0.8 points low, the fill
    // covers all of it except a lip along the bottom, and a dark outline then marks the edge.
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawRoundedRectangle (area.translated (0.0f, 0.8f), 4.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff15171a), 0, area.getY(), Colour (0xff23272b), 0, area.getBottom(), false));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void drawSectionHeading (juce::Graphics& g, const juce::String& text, float baseline, Style style)
{
    // Headings are dark on the light photograph and white on the outline style's grey.
    g.setColour (style == Style::photograph ? Colour (0xff33383e) : juce::Colours::white);
    g.setFont (font (Face::bold, 9.5f));
    drawSpacedText (g, text, panelLeft + 2.0f, baseline, 1.4f);
}

// One panel for the rows of a section, a hairline between the rows.
void drawPanel (juce::Graphics& g, std::initializer_list<layout::Box> sliders)
{
    // The panel runs from the first slider's band top to the last slider's band bottom, so the
    // list must be non-empty and ordered top to bottom. With sliders at y 50 and 100, it covers 47
    // to 141.
    const float top = (float) sliders.begin()->y + rowTop;
    const float bottom = (float) (sliders.end() - 1)->y + rowBottom;
    drawGroove (g, { panelLeft, top, panelRight - panelLeft, bottom - top });
    // One hairline goes at each boundary between rows, starting from the second slider, so a
    // one-row panel gets none. A dark line above a faint light one reads as an engraved line.
    for (auto slider = sliders.begin() + 1; slider != sliders.end(); ++slider)
    {
        const float y = (float) slider->y + rowTop;
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (panelLeft + 6.0f, y - 1.0f, panelRight - panelLeft - 12.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (panelLeft + 6.0f, y, panelRight - panelLeft - 12.0f, 1.0f);
    }
}

void drawControlRow (juce::Graphics& g, const ControlRow& row)
{
    const float y = (float) row.slider.y;
    constexpr float left = (float) layout::linearTravelStart, right = (float) layout::linearTravelEnd;

    g.setColour (tabText.withAlpha (0.92f));
    g.setFont (font (Face::medium, 10.0f));
    // The caption starts one point left of where the thumb's travel begins, and its position is
    // truncated to whole points.
    g.drawSingleLineText (row.caption, (int) left - 1, (int) (y + captionBaseline));

    // the track the value bar runs along, from the thumb's first position to its last
    const float track = y + layout::linearThumbRow;
    g.setColour (juce::Colours::black);
    g.fillRect (left, track, right - left, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRect (left, track + 1.0f, right - left, 1.0f);

    // Five ticks fall at 0, ¼, ½, ¾ and the full travel, and the middle one is brighter. With
    // travel from 60 to 180, the ticks are centred on 60, 90, 120, 150 and 180, each 2 points
    // wide.
    for (int tick = 0; tick <= 4; ++tick)
    {
        const float x = left + (right - left) * (float) tick / 4.0f;
        g.setColour (juce::Colours::white.withAlpha (tick == 2 ? 0.5f : 0.32f));
        g.fillRect (x - 1.0f, y + tickTop, 2.0f, tickLength);
    }

    g.setColour (smallPrint);
    g.setFont (font (Face::regular, 9.5f));
    // The 11-point box is bottom-aligned with its top 9 points above the baseline, so the words
    // end near endWordBaseline.
    const float wordTop = y + endWordBaseline - 9.0f;
    // the end words start just inside the end ticks, so the two do not run together
    g.drawText (row.lowEnd, juce::Rectangle<float> (left + 2.5f, wordTop, 70.0f, 11.0f), juce::Justification::bottomLeft);
    // This is the mirror of the low end: a 70-point box ending 2.5 points inside the right end,
    // with the text right-justified.
    g.drawText (row.highEnd, juce::Rectangle<float> (right - 2.5f - 70.0f, wordTop, 70.0f, 11.0f), juce::Justification::bottomRight);
}

// The fader's position for a gain, as the control's range and skew place it.
float gainY (float decibels)
{
    // The decibels are normalised over the control's range and raised to the fader's skew, then
    // measured up from the travel's bottom. The minimum maps to gainTravelBottom and the maximum
    // to gainTravelTop. It is called only with values in the range.
    const auto range = selvane::parameterTable[selvane::kGain].control;
    const float proportion = std::pow ((decibels - range.minimum) / (range.maximum - range.minimum), (float) layout::gainFaderSkew);
    return (float) layout::gainTravelBottom - ((float) (layout::gainTravelBottom - layout::gainTravelTop)) * proportion;
}

void drawGainColumn (juce::Graphics& g)
{
    drawGroove (g, gainColumn);

    // the fader's track over the gain's range; the read-out shows above it, inside the groove
    const float top = (float) layout::gainTravelTop, bottom = (float) layout::gainTravelBottom;
    // Flooring the column puts the two 1-point track lines on whole points.
    const float x = std::floor (layout::gainThumbColumn);
    g.setColour (juce::Colours::black);
    g.fillRect (x, top, 1.0f, bottom - top);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRect (x + 1.0f, top, 1.0f, bottom - top);

    // ticks and words to the left of everything the thumb covers
    g.setFont (font (Face::condensed, 10.0f));
    const auto range = selvane::parameterTable[selvane::kGain].control;
    // Positive values get a "+", and negative ones keep their own minus. The cast truncates toward
    // zero.
    const auto decibelWord = [] (float decibels) { return (decibels > 0.0f ? "+" : "") + juce::String ((int) decibels); };
    // Labels go at the range's top, at 0 dB and at the bottom, each placed with the same skewed
    // mapping the fader uses.
    for (float decibels : { range.maximum, 0.0f, range.minimum })
    {
        const auto word = decibelWord (decibels);
        // Rounding y keeps the 2-point tick, from y−1 to y+1, on whole points and level with its
        // word's centre.
        const float y = std::round (gainY (decibels));
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.fillRect (19.0f, y - 1.0f, 3.0f, 2.0f);
        g.setColour (smallPrint);
        g.drawText (word, juce::Rectangle<float> (4.0f, y - 5.5f, 13.5f, 11.0f), juce::Justification::centredRight);
    }

    // "GAIN", written upwards at the fader's foot
    juce::Graphics::ScopedSaveState state (g);
    // Rotating −90° about (30, 294) turns text drawn rightwards from (30, 297.5) into text running
    // upwards. The saved state undoes the transform when the function returns.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 30.0f, 294.0f));
    g.setColour (tabText.withAlpha (0.92f));
    g.setFont (font (Face::bold, 10.0f));
    drawSpacedText (g, "GAIN", 30.0f, 297.5f, 1.8f);
}

void drawControlPanel (juce::Graphics& g, Style style)
{
    // The heading baselines are fixed numbers here and are not taken from the layout, so they must
    // be moved by hand if the rows move.
    drawSectionHeading (g, "INPUT", 41.0f, style);
    drawSectionHeading (g, "FEEDBACK", 142.0f, style);
    drawSectionHeading (g, "MIX", 244.0f, style);
    // The panels group the rows as input (balance, ping pong), feedback (low and high cut) and mix
    // (dry/wet). The rows are drawn after the panels so their tracks and text sit on the grooves.
    drawPanel (g, { layout::controlBox (selvane::kBalance), layout::controlBox (selvane::kPingPong) });
    drawPanel (g, { layout::controlBox (selvane::kLowCut), layout::controlBox (selvane::kHighCut) });
    drawPanel (g, { layout::controlBox (selvane::kDryWet) });
    for (const auto& row : rows)
        drawControlRow (g, row);
    drawGainColumn (g);
}

// The time tag's crimson, a shade deeper than the house crimson so its white
// word reads at 4.5:1 after JPEG's colour subsampling.
const Colour tagCrimson { 198, 0, 47 };

// A small coloured tag with a word, as stuck beside each reel.
void drawTag (juce::Graphics& g, juce::Rectangle<float> area, Colour colour, const juce::String& word)
{
    // The shadow goes down first, on the rectangle rounded to whole pixels. The tag then covers it
    // except where it is offset one point down.
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 3, { 0, 1 }).drawForRectangle (g, area.toNearestInt());
    g.setColour (colour);
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // A 1-point highlight runs along the tag's top edge, inset 2 points from each side.
    g.fillRect (area.withHeight (1.0f).reduced (2.0f, 0.0f));
    g.setColour (juce::Colours::white);
    g.setFont (font (Face::medium, 10.0f));
    g.drawText (word, area, juce::Justification::centred);
}

void drawTags (juce::Graphics& g)
{
    // Both tags have fixed positions. The Feedback tag's word is a literal, while the Time tag
    // uses the parameter's caption.
    drawTag (g, { 229.0f, 151.0f, 44.0f, 16.0f }, teal, "FdBack");
    drawTag (g, { 528.0f, 151.0f, 35.0f, 16.0f }, tagCrimson, caption (selvane::kDelayTime));
}

// The maker's initials as a small bar logo.
void drawInitialsLogo (juce::Graphics& g, float x, float baseline, Colour ink)
{
    // Each bar's bottom sits 14 points above the text baseline, and the bar rises by its height:
    // heights 5, 9, 14, 9, 5 at a 4-point pitch, 2 points wide. Taller bars get a larger alpha
    // multiplier.
    const float bars[] = { 5, 9, 14, 9, 5 };
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (ink.withMultipliedAlpha (0.6f + 0.08f * bars[i]));
        g.fillRect (x + 4.0f * (float) i, baseline - 14.0f - bars[i], 2.0f, bars[i]);
    }
    g.setColour (ink);
    g.setFont (font (Face::bold, 12.0f));
    drawSpacedText (g, "OV", x - 0.5f, baseline, 1.2f);
}

void drawHandLetteredTitle (juce::Graphics& g, juce::Point<float> centre, Colour ink)
{
    juce::Graphics::ScopedSaveState state (g);
    // A slight tilt of −0.035 rad about the title's centre. The saved state restores the transform
    // on return.
    g.addTransform (juce::AffineTransform::rotation (-0.035f, centre.x, centre.y));
    g.setFont (font (Face::condensedBoldItalic, 27.0f));
    // The width is measured so the word can be centred. A quarter-strength copy, 0.8 points right
    // and down, is drawn first as a shadow under the solid word.
    const float w = spacedTextWidth (g.getCurrentFont(), "SELVANE", 2.0f);
    g.setColour (ink.withMultipliedAlpha (0.25f));
    drawSpacedText (g, "SELVANE", centre.x - w * 0.5f + 0.8f, centre.y + 9.8f, 2.0f);
    g.setColour (ink);
    drawSpacedText (g, "SELVANE", centre.x - w * 0.5f, centre.y + 9.0f, 2.0f);
}

// The body spans x 212 to 566 and y 36 to 336, with 14-point corners, and is shared by both
// styles.
juce::Path cassetteBody() { juce::Path p; p.addRoundedRectangle (212.0f, 36.0f, 354.0f, 300.0f, 14.0f); return p; }

// A trapezoid, 296 points wide at y 216, that narrows to 268 points at its foot at y 310.
juce::Path headOpening()
{
    juce::Path p;
    p.startNewSubPath (256.0f, 216.0f);
    p.lineTo (552.0f, 216.0f);
    p.lineTo (538.0f, 310.0f);
    p.lineTo (270.0f, 310.0f);
    p.closeSubPath();
    return p;
}

// The label spans 238 to 540 by 44 to 114. The scope window, 284 to 524 by 222 to 312, lies inside
// the head opening.
const juce::Rectangle<float> labelArea { 238.0f, 44.0f, 302.0f, 70.0f };
const juce::Rectangle<float> scopeWindow { 284.0f, 222.0f, 240.0f, 90.0f };

// The oscilloscope's traces (slate blue, crimson) are mid-dark colours, so
// the window they are drawn on is nearly white paper: 4.5:1 or more against
// both.
const Colour scopePaperTop { 0xfffdfcf9 };
const Colour scopePaperBottom { 0xfff9f7f2 };
const Colour graticuleInk { 0xff3e6484 };

// A faint graticule in the strip the oscilloscope draws in: its centre line
// at the strip's middle and a few divisions.
void drawScopeGraticule (juce::Graphics& g, Colour ink)
{
    // The lines follow the layout's oscilloscope strip, not scopeWindow, so they line up with what
    // the editor draws.
    constexpr auto strip = layout::oscilloscope;
    const float left = (float) strip.x, top = (float) strip.y, w = (float) strip.width, mid = strip.centreY();
    // Seven faint verticals fall at the strip's eighths, with two faint horizontals 26 points
    // either side of the middle. A stronger centre line is drawn at mid − 0.5 so it straddles the
    // middle.
    for (int column = 1; column < 8; ++column)
    {
        g.setColour (ink.withAlpha (0.07f));
        g.fillRect (left + w * (float) column / 8.0f, top, 1.0f, (float) strip.height);
    }
    for (float y : { mid - 26.0f, mid + 26.0f })
    {
        g.setColour (ink.withAlpha (0.07f));
        g.fillRect (left, y, w, 1.0f);
    }
    g.setColour (ink.withAlpha (0.16f));
    g.fillRect (left, mid - 0.5f, w, 1.0f);
}

void drawScrew (juce::Graphics& g, juce::Point<float> c)
{
    // The head is lit from the top left, and two crossing lines cut the slot.
    g.setGradientFill (juce::ColourGradient (Colour (0xffe8e9eb), c.x - 3, c.y - 3, Colour (0xff6d7176), c.x + 3, c.y + 3, false));
    g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
    g.setColour (Colour (0xff34373b));
    g.drawLine (c.x - 2.6f, c.y - 1.6f, c.x + 2.6f, c.y + 1.6f, 1.0f);
    g.drawLine (c.x - 1.6f, c.y + 2.6f, c.x + 1.6f, c.y - 2.6f, 1.0f);
}

void drawTapePack (juce::Graphics& g, juce::Point<float> c, float radius)
{
    // The radial fill darkens toward the rim. Rings start at radius 40, where the 40-point hub
    // covers the inside, and are spaced 1.3 points apart. Their alpha varies by ±0.02 from a noise
    // seeded with the radius, so the two reels differ yet every run repeats.
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a2a22), c.x, c.y, Colour (0xff140d0a), c.x + radius, c.y, true));
    g.fillEllipse (c.x - radius, c.y - radius, radius * 2, radius * 2);
    Noise noise (0x7a9e + (juce::uint32) radius);
    for (float r = 40.0f; r < radius; r += 1.3f)
    {
        g.setColour (juce::Colours::white.withAlpha (0.025f + 0.02f * noise.next()));
        g.drawEllipse (c.x - r, c.y - r, r * 2, r * 2, 0.6f);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), c.x - radius, c.y - radius,
                                             juce::Colours::transparentWhite, c.x, c.y, false));
    g.fillEllipse (c.x - radius, c.y - radius, radius * 2, radius * 2);
}

void drawHub (juce::Graphics& g, juce::Point<float> c)
{
    juce::Path hub;
    hub.addEllipse (c.x - 40.0f, c.y - 40.0f, 80.0f, 80.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 5, { 0, 2 }).drawForPath (g, hub);
    g.setGradientFill (juce::ColourGradient (Colour (0xfffdfdfc), c.x - 30, c.y - 30, Colour (0xffcfd0cc), c.x + 30, c.y + 30, false));
    g.fillPath (hub);
    for (int notch = 0; notch < 6; ++notch)
    {
        // Six notches are set 60° apart and turned 0.26 rad, on a 37-point radius. Using sin for x
        // and −cos for y puts angle 0 straight up and runs clockwise.
        const float a = juce::MathConstants<float>::twoPi * (float) notch / 6.0f + 0.26f;
        const juce::Point<float> p (c.x + 37.0f * std::sin (a), c.y - 37.0f * std::cos (a));
        g.setColour (Colour (0xffa9aba6));
        g.fillEllipse (p.x - 2.2f, p.y - 2.2f, 4.4f, 4.4f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.drawEllipse (c.x - 40.0f, c.y - 40.0f, 80.0f, 80.0f, 0.8f);
}

void drawPhotographCassette (juce::Graphics& g)
{
    const auto body = cassetteBody();
    // The shadow is drawn before the body so the body covers all but its offset.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 14, { 0, 5 }).drawForPath (g, body);

    // smoked clear plastic
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a4046), 212, 36, Colour (0xff1d2125), 566, (float) height, false));
    g.fillPath (body);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);
        for (int line = 0; line < 28; ++line)  // moulding ridges along the edges
        {
            g.setColour (juce::Colours::white.withAlpha (0.035f));
            g.drawRoundedRectangle (216.0f + (float) line * 0.0f, 40.0f, 346.0f, 292.0f, 12.0f, 0.6f);
        }
        // The sheen stays inside the body's clip region, and the rim stroke comes after the clip
        // is restored.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), 212, 36, juce::Colours::transparentWhite, 400, 200, false));
        g.fillRect (212, 36, 354, 270);
    }
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (body, juce::PathStrokeType (1.0f));

    // green corner tabs
    for (auto corner : { juce::Point<float> (214.0f, 38.0f), juce::Point<float> (546.0f, 38.0f) })
    {
        juce::Path tab;
        // Only each tab's outer top corner is rounded: top-left for the tab left of x 300,
        // top-right for the other.
        tab.addRoundedRectangle (corner.x, corner.y, 18.0f, 18.0f, 5.0f, 5.0f, corner.x < 300, corner.x > 300, false, false);
        g.setGradientFill (juce::ColourGradient (Colour (0xff58c27a), corner.x, corner.y, Colour (0xff237a45), corner.x + 18, corner.y + 18, false));
        g.fillPath (tab);
    }
    for (auto screw : { juce::Point<float> (232.0f, 128.0f), juce::Point<float> (546.0f, 128.0f),
                        juce::Point<float> (232.0f, 288.0f), juce::Point<float> (546.0f, 288.0f) })
        drawScrew (g, screw);

    // tape and reels seen through the plastic
    drawTapePack (g, feedbackReel, 58.0f);
    drawTapePack (g, timeReel, 47.0f);

    // the window between the reels
    const juce::Rectangle<float> window (376.0f, 138.0f, 60.0f, 42.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.fillRoundedRectangle (window, 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawRoundedRectangle (window, 5.0f, 1.0f);
    // Five marks lie 10 points apart inside the window, and the middle one (mark 3) is taller.
    for (int mark = 1; mark < 6; ++mark)
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillRect (window.getX() + 10.0f * (float) mark, window.getBottom() - 7.0f, 1.0f, mark == 3 ? 5.0f : 3.0f);
    }

    // The hubs are drawn after the tape packs and the window so they cover the inner rings.
    drawHub (g, feedbackReel);
    drawHub (g, timeReel);

    // head opening with the strip window the oscilloscope draws in
    const auto opening = headOpening();
    g.setGradientFill (juce::ColourGradient (Colour (0xff4a5058), 0, 216, Colour (0xff2b2f34), 0, (float) height, false));
    g.fillPath (opening);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.strokePath (opening, juce::PathStrokeType (1.0f));
    // The near-white paper runs from the window's top, then the graticule, a 2-point shade along
    // the top edge and a dark frame are drawn over it.
    g.setGradientFill (juce::ColourGradient (scopePaperTop, 0, scopeWindow.getY(), scopePaperBottom, 0, (float) height, false));
    g.fillRect (scopeWindow);
    drawScopeGraticule (g, graticuleInk);
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.fillRect (scopeWindow.withHeight (2.0f));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRect (scopeWindow, 1.0f);
    for (auto hole : { juce::Point<float> (271.0f, 250.0f), juce::Point<float> (537.0f, 250.0f) })
    {
        g.setColour (Colour (0xff0d0e10));
        g.fillEllipse (hole.x - 4.0f, hole.y - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.drawEllipse (hole.x - 4.0f, hole.y - 4.0f, 8.0f, 8.0f, 0.8f);
    }

    // the paper label across the top
    juce::DropShadow (juce::Colours::black.withAlpha (0.4f), 4, { 0, 2 }).drawForRectangle (g, labelArea.toNearestInt());
    g.setColour (Colour (0xfff3efe4));
    g.fillRoundedRectangle (labelArea, 5.0f);
    g.setColour (crimson);
    g.fillRect (labelArea.getX(), labelArea.getY() + 7.0f, labelArea.getWidth(), 3.0f);
    // The ruled lines start 58 points into the label, clear of the logo, and stop 12 points short
    // of its right edge.
    for (float ruled : { 78.0f, 92.0f, 106.0f })
    {
        g.setColour (Colour (0x303c6e9a));
        g.fillRect (labelArea.getX() + 58.0f, ruled, labelArea.getWidth() - 70.0f, 1.0f);
    }
    drawInitialsLogo (g, 250.0f, 101.0f, Colour (0xff1c1e21));
    drawHandLetteredTitle (g, { 408.0f, 88.0f }, Colour (0xff1b1d22));
    g.setColour (Colour (0xff1c1e21));
    g.setFont (font (Face::bold, 9.0f));
    // An "A" in a 12-point circle. The line beside it is right-aligned to end 4 points before the
    // circle.
    g.drawText ("A", juce::Rectangle<float> (518.0f, 56.0f, 12.0f, 12.0f), juce::Justification::centred);
    g.drawEllipse (518.0f, 56.0f, 12.0f, 12.0f, 0.9f);
    g.setFont (font (Face::regular, 9.5f));
    g.drawText ("STEREO TAPE ECHO", juce::Rectangle<float> (400.0f, 56.0f, 114.0f, 12.0f), juce::Justification::centredRight);
}

void drawOutlineCassette (juce::Graphics& g)
{
    // In the outline style everything is stroked in one translucent white, except the middle
    // rectangle, which is filled.
    const auto white = juce::Colours::white.withAlpha (0.92f);
    g.setColour (white);
    g.strokePath (cassetteBody(), juce::PathStrokeType (1.6f));
    for (auto screw : { juce::Point<float> (232.0f, 128.0f), juce::Point<float> (546.0f, 128.0f),
                        juce::Point<float> (232.0f, 288.0f), juce::Point<float> (546.0f, 288.0f) })
        g.drawEllipse (screw.x - 4.0f, screw.y - 4.0f, 8.0f, 8.0f, 1.2f);
    for (auto reel : { feedbackReel, timeReel })
        g.drawEllipse (reel.x - 40.0f, reel.y - 40.0f, 80.0f, 80.0f, 1.2f);

    // The lambda builds the label's rounded path and is called at once, because strokePath needs a
    // Path.
    g.strokePath ([] { juce::Path p; p.addRoundedRectangle (labelArea, 6.0f); return p; }(), juce::PathStrokeType (1.4f));
    drawInitialsLogo (g, 250.0f, 101.0f, white);
    drawHandLetteredTitle (g, { 408.0f, 88.0f }, white);

    g.fillRect (382.0f, 140.0f, 48.0f, 38.0f);  // the plain rectangle in the middle

    g.strokePath (headOpening(), juce::PathStrokeType (1.4f));
    // The window is filled with paper in this style too, so the oscilloscope's traces get the same
    // contrast on both backgrounds. Its white frame is drawn 1.2 points outside it.
    g.setColour (scopePaperTop);
    g.fillRect (scopeWindow);
    drawScopeGraticule (g, graticuleInk);
    g.setColour (white);
    g.drawRect (scopeWindow.expanded (1.2f), 1.2f);
    for (auto hole : { juce::Point<float> (271.0f, 250.0f), juce::Point<float> (537.0f, 250.0f) })
        g.drawEllipse (hole.x - 4.0f, hole.y - 4.0f, 8.0f, 8.0f, 1.2f);
}

// The outline style's flat warm grey, dark enough for white print at 4.5:1.
const Colour outlineGrey { 0xff75706a };

juce::Image background (Style style, int scale)
{
    // An RGB image has no alpha, so every pixel must be painted. Drawing at `scale` pixels per
    // point lets all coordinates stay in points.
    auto image = blankImage (juce::Image::RGB, width, height, scale);
    juce::Graphics g (image);
    drawInPoints (g, scale);

    if (style == Style::photograph)
    {
        // The gradient starts at y 30, under the title strip. Grain is added right after the fill,
        // before anything else is drawn, so only the bare background is textured.
        g.setGradientFill (juce::ColourGradient (Colour (0xffd3d5d6), 0, 30, Colour (0xffb4b7b9), 0, height, false));
        g.fillAll();
        addGrain (image, 0x5e1a7e, 5.0f);
    }
    else
    {
        g.fillAll (outlineGrey);
    }

    // Layers are painted bottom to top. The tags go last because they lie inside the cassette body
    // and must sit on top of it.
    drawTitleStrip (g);
    drawControlPanel (g, style);
    if (style == Style::photograph)
        drawPhotographCassette (g);
    else
        drawOutlineCassette (g);
    drawTags (g);
    return image;
}
} // namespace

// Each style is drawn in full every call, with no caching, so identical inputs give identical
// images.
juce::Image cassettePhoto (int scale) { return background (Style::photograph, scale); }
juce::Image cassetteOutline (int scale) { return background (Style::outline, scale); }
} // namespace artwork
