// The Standalone application: JUCE's standalone window around the plug-in
// (its audio and MIDI settings, the state kept between runs), with the editor
// at the desktop's scale. JUCE's own application gives the window the
// display's scale, which on Linux it reads from the whole-number
// Gdk/WindowScalingFactor alone: on a desktop scaled by 1.25, 1.5 or 1.75,
// which says so in Xft/DPI, the editor stayed at 620 x 305 beside scaled
// text. The editor is scaled by what the display's scale leaves of the
// desktop's, and follows the desktop when its scale changes.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/DesktopScale.h"

namespace
{
class SelvaneStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    SelvaneStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        const bool placedBefore = settings->containsKey ("windowX");
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);
        // JUCE centres a window it has not placed before; it grows with the scale
        const auto centre = mainWindow->getBounds().getCentre();
        followDesktopScale();
        if (! placedBefore)
            mainWindow->setCentrePosition (centre);
        mainWindow->setVisible (true);
        startTimer (desktopScaleCheckMs);
    }

    void shutdown() override
    {
        stopTimer();
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    static constexpr int desktopScaleCheckMs = 1000;

    void timerCallback() override { followDesktopScale(); }

    // The editor at the desktop's scale over what the window's display scales already.
    void followDesktopScale()
    {
        auto* processor = mainWindow->getAudioProcessor();
        auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
        if (editor == nullptr)
            return;
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (mainWindow->getScreenBounds());
        const double displayScale = display != nullptr && display->scale > 0.0 ? display->scale : 1.0;
        const auto editorScale = (float) (desktop::scale() / displayScale);
        if (editorScale != appliedScale)
        {
            appliedScale = editorScale;
            editor->setScaleFactor (editorScale);
        }
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    float appliedScale = 0.0f;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new SelvaneStandaloneApp(); }
