#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace selvane::client
{
// The editor in a window of a host's: a component the size of the editor at
// its scale, which a client puts into the host's window. It owns the editor
// and tells the processor when it goes.
class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor* editorIn) : editor (editorIn)
    {
        setOpaque (true);
        if (editor != nullptr)
        {
            addAndMakeVisible (*editor);
            fitEditor();
        }
    }

    ~EditorWindow() override
    {
        if (editor != nullptr)
            editor->processor.editorBeingDeleted (editor.get());
    }

    bool hasEditor() const { return editor != nullptr; }

    void setScale (float newScale)
    {
        scale = newScale;
        editor->setScaleFactor (scale);
        fitEditor();
    }

    float getScale() const { return scale; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void fitEditor()
    {
        editor->setTopLeftPosition (0, 0);
        const auto area = editor->getBoundsInParent();
        setSize (area.getWidth(), area.getHeight());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    float scale = 1.0f;
};
} // namespace selvane::client
