#pragma once

#include "dsp/Smoothing.h"

#include <algorithm>
#include <atomic>
#include <memory>

// A two-channel echo: a circular delay memory read at a slowly gliding
// fractional position, a feedback loop through a one-pole high-pass and
// low-pass, a ping-pong cross-feed and a dry/wet mix. Every control has a
// target (set from any thread) and a current value that the audio thread
// moves towards it sample by sample, so nothing ever steps.
//
// The frame-by-frame loop is written once (EchoLoop.h), over a lane family
// (Lanes.h) and a number of channels, between the "ends" that feed it its
// input and take its output: the arrays of processStereo and processMono
// here, or the engine's balance before it and output gain after it in the
// same pass.
class EchoDelayLine
{
public:
    static constexpr int minDelaySamples = 10;
    static constexpr int maxDelaySamples = 480000;
    static constexpr int bufferLength = maxDelaySamples + 1;

    EchoDelayLine();

    // Targets. Safe to call from any thread while audio runs.
    void setDelaySamples (float samples) noexcept;   // clamped to 10..480000
    void setFeedback (float gain) noexcept;          // loop gain, not clamped
    void setPingPong (float amount) noexcept;        // clamped to 0..1
    void setDryWet (float position) noexcept;        // clamped to 0..1
    void setLowPassCoefficient (float c) noexcept;   // both channels
    void setHighPassCoefficient (float c) noexcept;  // both channels

    // Audio thread. Input and output must be different arrays in stereo;
    // in mono they may be the same (in-place).
    void processStereo (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    void processMono (const float* in, float* out, int numSamples) noexcept;
    // The same loops one lane at a time: the reference the two-lane loops
    // match bit for bit.
    void processStereoOneLane (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    void processMonoOneLane (const float* in, float* out, int numSamples) noexcept;

#if ! defined(__SSE2__)
    // What processStereo and processMono run in a build without SSE2, whose
    // x87 arithmetic keeps the bits it has always given only in this shape
    // (X87EchoLoops.cpp); the engine's pipeline there calls them directly.
    void processStereoX87 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    void processMonoX87 (const float* in, float* out, int numSamples) noexcept;
#endif

    // The loop between a caller's ends (EchoLoop.h), `channels` 1 or 2. A
    // caller that knows the input to be silent says so (see hasDiedAway).
    template <typename Family, int channels, typename Ends>
    void process (Ends& ends, int numFrames, bool inputIsSilent = false) noexcept;

    // Empties the delay memories and the loop filters, as if nothing had been
    // played yet; the delay length and the controls stay where they are.
    // Audio thread only.
    void silence() noexcept;

    //==============================================================================
    // Silence costs nothing once the echo has died away: when every control
    // is at rest, the loop's filters hold exact zeros and so does all of the
    // memory the read-out can reach, a silent input gives silent output and
    // writes zeros, and passSilence does just that without the loop.
    bool hasDiedAway (int channels) const noexcept;
    void passSilence (int channels, int numFrames) noexcept;

    //==============================================================================
    // Puts the delay length and every smoothed control on its target at once,
    // with no glide. Audio thread only.
    void settleOnTargets() noexcept;

    // Read-outs for tests and the benchmark.
    float getTargetDelay() const noexcept { return targetDelay.load (std::memory_order_relaxed); }
    double getCurrentDelay() const noexcept { return running.delay.current; }
    float getFeedbackTarget() const noexcept { return feedbackTarget.load (std::memory_order_relaxed); }
    float getPingPongTarget() const noexcept { return pingPongTarget.load (std::memory_order_relaxed); }
    float getDryWetTarget() const noexcept { return dryWetTarget.load (std::memory_order_relaxed); }
    float getLowPassCoefficientTarget() const noexcept { return lowPassCoeffTarget.load (std::memory_order_relaxed); }
    float getHighPassCoefficientTarget() const noexcept { return highPassCoeffTarget.load (std::memory_order_relaxed); }
    float getFeedbackCurrent() const noexcept { return running.feedback.current; }
    float getPingPongCurrent() const noexcept { return running.pingPong.current; }
    float getDryWetCurrent() const noexcept { return running.dryWet.current; }
    float getLowPassCoefficientL() const noexcept { return running.left.lowPassCoeff.current; }
    float getHighPassCoefficientL() const noexcept { return running.left.highPassCoeff.current; }

    // Which of the loop's values the last block moved (stepped sample by
    // sample); a value that a step no longer changes is at rest.
    struct Motion
    {
        bool delay = false, feedback = false, pingPong = false, dryWet = false, lowPass = false, highPass = false;

        bool controls() const noexcept { return feedback || pingPong || dryWet || lowPass || highPass; }
        bool any() const noexcept { return delay || controls(); }
    };
    Motion getLastMotion() const noexcept { return lastMotion; }

    // The targets as one block sees them.
    struct Targets
    {
        double delay;
        float feedback, pingPong, dryWet, lowPass, highPass;
    };

    // One channel's filters in the feedback loop.
    struct FilterState
    {
        float feedbackSample = 0.0f;  // last filtered delayed sample: the wet signal and the feedback
        float lowPassState = 0.0f;
        selvane::Smoother lowPassCoeff { 0.1f };
        float highPassPrevInput = 0.0f;
        float highPassState = 0.0f;
        selvane::Smoother highPassCoeff { 0.9f };
    };

    // The delay length, gliding towards its target and held within range,
    // split into the whole samples and the fraction the read-out uses.
    struct Glide
    {
        double current = minDelaySamples;
        int whole = minDelaySamples;
        float fraction = 0.0f;

        // std::clamp's result, as min and max: no branch.
        static double stepTowards (double current, double target) noexcept
        {
            return std::min (std::max (selvane::glideTowards (current, target), (double) minDelaySamples), (double) maxDelaySamples);
        }
        void next (double target) noexcept { landOn (stepTowards (current, target)); }
        bool isAtRest (double target) const noexcept { return stepTowards (current, target) == current; }
        void landOn (double length) noexcept
        {
            current = length;
            whole = (int) current;
            fraction = (float) (current - whole);
        }
    };

    // Everything the audio thread carries from sample to sample, apart from
    // the memories.
    struct RunningState
    {
        Glide delay;
        int writeIndex = 0;
        selvane::Smoother feedback { 0.0f };
        selvane::Smoother pingPong { 0.0f };
        selvane::Smoother dryWet { 0.5f };
        FilterState left, right;
    };

private:
    enum class Pace
    {
        settled,
        gliding,
        moving
    };

    Targets loadTargets() const noexcept;
    Motion motionTowards (const Targets&, int channels) const noexcept;
    template <typename Family, int channels, Pace pace, typename Ends>
    void runLoop (Ends& ends, int numFrames, const Targets&, const Motion&) noexcept;
    void countSilenceWritten (int channels, int numFrames) noexcept;
#if ! defined(__SSE2__)
    template <bool glide, bool smooth>
    void runStereoX87 (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const Targets&) noexcept;
    template <bool glide, bool smooth>
    void runMonoX87 (const float* in, float* out, int numSamples, const Targets&) noexcept;
#endif

    // Targets, written by the processor from any thread.
    std::atomic<float> targetDelay { 0.0f };
    std::atomic<float> feedbackTarget { 0.0f };
    std::atomic<float> pingPongTarget { 0.0f };
    std::atomic<float> dryWetTarget { 0.5f };
    std::atomic<float> lowPassCoeffTarget { 0.1f };
    std::atomic<float> highPassCoeffTarget { 0.9f };

    // Audio-thread state and the delay memory: the left and right channels'
    // samples of each frame side by side (left at even places), so one frame
    // is read and written at once.
    RunningState running;
    Motion lastMotion;
    std::unique_ptr<float[]> memory;

    // How many of the latest frames written to each channel's memory are
    // known to be exact zeros (bufferLength: all of it). A block of silent
    // input counts what it wrote; any other block starts again from none.
    struct SilentFrames
    {
        int left = 0, right = 0;
    };
    SilentFrames silentFrames;
};
