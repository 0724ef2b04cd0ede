#pragma once

#include "dsp/EchoDelayLine.h"
#include "dsp/ParameterTable.h"
#include "dsp/Smoothing.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace selvane
{
// The pipeline of a build without SSE2 (X87Pipeline.cpp).
struct X87Pipeline;

// What a block's audio is: the host's channel pointers, processed in place.
// The first numInputs channels hold the input; the first numOutputs receive
// the output; any other channel is left as the pipeline leaves it.
struct AudioBlock
{
    float* const* channels;
    int numChannels;
    int numInputs;
    int numOutputs;
    int numSamples;

    float* channel (int index) const noexcept { return channels[index]; }
};

// What the host's transport says, either part possibly missing.
struct Transport
{
    std::optional<double> bpm;
    std::optional<double> denominator;
};

// The whole echo, without any framework: the nine parameters and what they
// drive, the mode and its range, tempo sync, and the per-block pipeline
// (sanitising, balance, delay line, output gain, clip, scope capture, long
// blocks in chunks, and the fades in and out of a host's bypass).
//
// Parameters may be set from any thread; process() and processBypassed()
// belong to the audio thread. What other threads read or write is a relaxed
// atomic; the audio path takes no lock and never allocates.
class EchoEngine
{
public:
    static constexpr int maxBlockChunk = 16384;      // samples processed in one pass of the pipeline
    static constexpr int scopeLength = 512;          // samples per channel kept for the oscilloscope
    static constexpr int bypassFadeSamples = 256;    // crossfade between the echo and the input at a bypass change
    static constexpr double minimumSampleRate = 1.0; // a host rate below this is refused like a non-positive one

    EchoEngine();

    //==============================================================================
    // The parameter model, by index 0..8 (ParameterTable.h). A non-finite value
    // or an unknown index is not taken at all; returns whether it was.
    bool setParameter (int index, float x) noexcept;
    float getParameter (int index) const noexcept;

    // A rate that is no finite float of at least minimumSampleRate is refused
    // (the engine keeps the one it had); returns whether it was taken.
    bool setSampleRate (double sampleRate) noexcept;
    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    bool isSynced() const noexcept { return delayMode.load (std::memory_order_relaxed) == modeSync; }

    // The delay time the editor shows: seconds within the mode's range, or
    // the placeholder 1 s in sync mode (docs/compatibility.md).
    float getDelayTimeSeconds() const noexcept;

    //==============================================================================
    // Audio thread. The transport is the one the next block follows in sync mode.
    void followTransport (const Transport& transport) noexcept;
    void process (const AudioBlock& block) noexcept;
    // The same pipeline one lane at a time: the reference process() matches
    // bit for bit where it runs two lanes at a time.
    void processOneLane (const AudioBlock& block) noexcept;
    // A host's bypass: the input passes unchanged (a mono input is heard on
    // both sides). On the first bypassed block the echo's output fades into
    // the input; on the first block back the input fades into a silent echo.
    void processBypassed (const AudioBlock& block) noexcept;

    //==============================================================================
    // Read-outs for the processor, tests and tools.
    const EchoDelayLine& getDelayLine() const noexcept { return delayLine; }
    float getGainTarget() const noexcept { return gainTarget.load (std::memory_order_relaxed); }
    float getGainCurrent() const noexcept { return gain.current; }
    float getBalanceTarget() const noexcept { return balanceTarget.load (std::memory_order_relaxed); }
    float getBalanceCurrent() const noexcept { return balance.current; }

    // What the last block moved sample by sample: the loop's values, the
    // balance and the output gain. A value that a step of its law no longer
    // changes is at rest, wherever it stopped.
    struct Motion
    {
        EchoDelayLine::Motion echo;
        bool balance = false, gain = false;

        bool any() const noexcept { return echo.any() || balance || gain; }
    };
    Motion getLastMotion() const noexcept { return lastMotion; }

    // Once the echo has died away, a silent input block skips the loop and
    // gives the zeros it would have given. Tests turn the shortcut off to
    // hold it to the full path; the read-out says whether the last block took it.
    void setSilenceShortcut (bool enabled) noexcept { silenceShortcut = enabled; }
    bool lastBlockPassedSilence() const noexcept { return passedSilence; }

    // How long the echo of what was played can still be heard, in samples, as
    // the parameters are set (EchoTail.h): infinite while the loop sustains
    // itself. Any thread.
    double getTailSamples() const noexcept;

    // The mode and the range in force, and the sync note, shared with the
    // editor (which reads them) and the options of sync mode.
    std::atomic<int> delayMode { modeMedium };
    std::atomic<float> modeMinSeconds { fixedModeRanges[modeMedium].minSeconds };
    std::atomic<float> modeMaxSeconds { fixedModeRanges[modeMedium].maxSeconds };
    std::atomic<int> syncNoteIndex { 0 };

    // The start of the last block's output, for the oscilloscope, kept only
    // while an editor shows it: the editor raises scopeShown while it exists.
    std::array<std::array<std::atomic<float>, scopeLength>, 2> scopeBuffers;
    std::atomic<int> scopeNumSamples { scopeLength };
    std::atomic<bool> scopeShown { false };

private:
    void applyParameter (int index, float x) noexcept;
    void applyDelayTime (float x) noexcept;
    void applyMode (float x) noexcept;
    void updateSyncDelay() noexcept;

    template <typename Family>
    void processWith (const AudioBlock& block) noexcept;
    template <typename Family>
    void runEcho (const AudioBlock& block) noexcept;
    void settleIfFresh (const AudioBlock& block) noexcept;
    template <typename Family>
    void processChunk (const AudioBlock& block, int start, int numSamples) noexcept;
    // The balance and the output gain as one block has them.
    struct Stages
    {
        float balanceTarget, gainTarget;
        bool balanceMoves, gainMoves;
    };
    template <typename Family, int channels, int inputs>
    void runEchoPass (const AudioBlock& block, int start, int numSamples, const Stages&, bool inputIsSilent) noexcept;
    void passSilence (const AudioBlock& block, int start, int numSamples, int channels) noexcept;
    void cleanAndScaleOtherChannels (const AudioBlock& block, int start, int numSamples, int fromChannel,
                                     Smoother gainSteps, const Stages&) noexcept;
    bool isGainMoving (float target) const noexcept;
    void captureScope (const AudioBlock& block) noexcept;

    void passInputThrough (const AudioBlock& block) const noexcept;
    int keepInputForFade (const AudioBlock& block) noexcept;
    void fadeBetweenEchoAndInput (const AudioBlock& block, int fadeLength, bool towardsInput) const noexcept;

    EchoDelayLine delayLine;
    std::array<std::atomic<float>, numParameters> parameterValues;
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<float> balanceTarget { 0.5f };
    std::atomic<float> gainTarget { 1.0f };

    // Audio thread only.
    Smoother balance { 0.5f };
    Smoother gain { 1.0f };
    Transport transport;
#if ! defined(__SSE2__)
    std::vector<float> balanceBufferL, balanceBufferR;  // the balance's output, in X87Pipeline
#endif
    bool freshStart = true;  // nothing but silence heard since construction
    bool bypassActive = false;
    bool silenceShortcut = true, passedSilence = false;
    Motion lastMotion;
    std::vector<float> bypassFadeInput;  // the input of a crossfade, both channels
};

#if ! defined(__SSE2__)
template <>
void EchoEngine::processChunk<X87Pipeline> (const AudioBlock& block, int start, int numSamples) noexcept;
#endif
} // namespace selvane
