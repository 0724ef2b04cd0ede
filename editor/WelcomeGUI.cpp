/*
 * Builds the welcome page as a window-sized overlay: a title label showing the product name and
 * short version, an invisible close button, and a hyperlink to the site. paint draws the welcome
 * panel picture inside the layout's panel box, and resized places the children from the layout
 * tables. The close button is added after the title and before the link, so it sits above the
 * title and below the link. Any click that misses the link therefore lands on the close button,
 * and buttonClicked hides the page.
 */
#include "editor/WelcomeGUI.h"

#include "editor/Layout.h"
#include "editor/Pictures.h"
#include "PluginIdentity.h"

juce::String WelcomeGUI::siteHostName()
{
    // Only the URL's host part is kept, so it serves as both the link's component name and its
    // visible text.
    return juce::URL (selvane::identity::website).getDomain();
}

WelcomeGUI::WelcomeGUI()
{
    labelTitle = std::make_unique<juce::Label> ("labelTitle", juce::String ("SELVANE v") + selvane::identity::versionShort);
    addAndMakeVisible (*labelTitle);
    labelTitle->setFont (juce::Font (20.0f, juce::Font::plain));
    labelTitle->setJustificationType (juce::Justification::centred);
    labelTitle->setEditable (false, false, false);
    labelTitle->setColour (juce::Label::textColourId, juce::Colour (0xfffcfcfc));
    labelTitle->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    labelTitle->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    closeButton = std::make_unique<juce::TextButton> ("closeButton");
    addAndMakeVisible (*closeButton);
    // Empty text, fully transparent colours and the transparent look-and-feel set below leave this
    // button invisible while it still takes clicks.
    closeButton->setButtonText ({});
    closeButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                    | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    closeButton->addListener (this);
    closeButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
    closeButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffffff));

    const juce::URL home (juce::String (selvane::identity::website) + "/");
    hyperlinkButton = std::make_unique<juce::HyperlinkButton> (siteHostName(), home);
    addAndMakeVisible (*hyperlinkButton);
    // Passing false leaves any URL parameters out of the tooltip.
    hyperlinkButton->setTooltip (home.toString (false));
    hyperlinkButton->setButtonText (siteHostName());
    hyperlinkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xffe10035));

    panelImage = pictures::get (pictures::Id::welcomePanel);

    setSize (layout::editorWidth, layout::editorHeight);
    closeButton->setLookAndFeel (&transparentLookAndFeel);
    // True makes the link's font follow the button's height.
    hyperlinkButton->setFont (juce::Font (14.0f, juce::Font::plain), true, juce::Justification::centred);
}

void WelcomeGUI::paint (juce::Graphics& g)
{
    const auto picture = pictures::forContext (g, panelImage);
    const auto panel = layout::welcome::panel;
    // The whole source picture is scaled into the panel box, whatever its pixel size.
    g.drawImage (picture, panel.x, panel.y, panel.width, panel.height, 0, 0, picture.getWidth(), picture.getHeight());
}

void WelcomeGUI::resized()
{
    const auto place = [] (juce::Component& component, layout::Box box) {
        component.setBounds (box.x, box.y, box.width, box.height);
    };
    place (*labelTitle, layout::welcome::title);
    // The button covers the whole page, so clicks on the title also close it, while the link above
    // it keeps its own clicks.
    closeButton->setBounds (getLocalBounds());
    place (*hyperlinkButton, layout::welcome::link);
}

void WelcomeGUI::buttonClicked (juce::Button* button)
{
    // This only hides the page and does not destroy it, so it can be shown again later.
    if (button == closeButton.get())
        setVisible (false);
}
