#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace selvane::client
{
// The host's transport as a client last learned it (a CLAP transport event,
// an LV2 time:Position): the processor's play head. Audio thread only.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! known)
            return {};
        return position;
    }

    void set (const PositionInfo& newPosition)
    {
        position = newPosition;
        known = true;
    }

    void forget() { known = false; }

private:
    PositionInfo position;
    bool known = false;
};
} // namespace selvane::client
