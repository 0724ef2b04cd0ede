#include "dsp/EchoEngine.h"

#include "dsp/BlockSlices.h"
#include "dsp/Crossfade.h"
#include "dsp/EchoLoop.h"
#include "dsp/Lanes.h"
#include "dsp/EchoTail.h"
#include "dsp/NoDenormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace selvane
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Tempo used in sync mode when the host gives no transport at all.
constexpr double fallbackBpm = 120.0;
constexpr double fallbackDenominator = 4.0;

using lanes::clipToFullScale;
using lanes::finiteOrZero;

// Whether every sample is exactly zero (of either sign). Sound is usually
// found in the first few samples; silence is read in wide strides.
bool isSilent (const float* samples, int numSamples) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= numSamples; i += 16)
    {
        const auto bits = [samples, i] (int k) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + i + k)); };
        const __m128i any = _mm_or_si128 (_mm_or_si128 (bits (0), bits (4)), _mm_or_si128 (bits (8), bits (12)));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_add_epi32 (any, any), zero)) != 0xffff)  // the sign shifted out
            return false;
    }
#endif
    for (; i < numSamples; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

// Whether every input sample of the block is exactly zero.
bool isSilentInput (const AudioBlock& block) noexcept
{
    const int inputs = std::min (std::max (block.numInputs, 1), block.numChannels);
    for (int channel = 0; channel < inputs; ++channel)
        if (! isSilent (block.channel (channel), block.numSamples))
            return false;
    return true;
}

// The same channels, over a shorter stretch from the block's start.
AudioBlock headOf (const AudioBlock& block, int numSamples) noexcept
{
    auto head = block;
    head.numSamples = numSamples;
    return head;
}

//==============================================================================
// What the engine puts around the echo's loop in the same pass (EchoLoop.h):
// before it, the input cleaned of non-finite samples and, with two outputs,
// split or folded by "Balance"; after it, the output gain and the clip to
// full scale. `inputs`: 2, or 1 (heard on both sides of a stereo output).
//
// Balance towards one side fades the other channel out of its own side and
// folds it into this one (the centre-unity crossfade). The output gain is
// decided once per block: while it is moving it blends towards its target
// sample by sample to the block's end, without landing.
template <typename Family, int channels, int inputs>
struct EngineEnds
{
    template <int frames>
    using Frames = echo::FramesOf<Family, channels, frames>;
    using Frame = Frames<1>;

    const float* in0;
    const float* in1;
    float* out0;
    float* out1;

    Smoother* balance;
    float balanceTarget;
    bool balanceMoves;
    Smoother* gain;
    float gainTarget;
    bool gainMoves;

    // The balance's factors for each side, and each side's share of the other.
    Frame sides, folds;
    Frames<2> sides2, folds2, gains2;

    EngineEnds (const float* in0In, const float* in1In, float* out0In, float* out1In, Smoother& balanceIn,
                float balanceTargetIn, bool balanceMovesIn, Smoother& gainIn, float gainTargetIn, bool gainMovesIn) noexcept
        : in0 (in0In), in1 (in1In), out0 (out0In), out1 (out1In), balance (&balanceIn), balanceTarget (balanceTargetIn),
          balanceMoves (balanceMovesIn), gain (&gainIn), gainTarget (gainTargetIn), gainMoves (gainMovesIn)
    {
        setBalance();
        sides2 = join (sides, sides);
        folds2 = join (folds, folds);
        gains2 = Frames<2>::splat (gain->current);
    }

    void setBalance() noexcept
    {
        const auto g = centreUnityCrossfade (balance->current);
        sides = echo::lanesOf<Frame> (g.first, g.second);
        folds = echo::lanesOf<Frame> (1.0f - g.second, 1.0f - g.first);
    }

    template <int frames>
    Frames<frames> input (int i) noexcept
    {
        if constexpr (channels == 1)
            return finiteOrZero (Frames<frames>::load (in0 + i));
        else
        {
            Frames<frames> bySide, byFold;
            if (balanceMoves)
            {
                Frame side[frames], fold[frames];
                for (int k = 0; k < frames; ++k)
                {
                    balance->next (balanceTarget);
                    setBalance();
                    side[k] = sides;
                    fold[k] = folds;
                }
                bySide = echo::perFrame<Family, channels, frames> (side[0], side[frames - 1]);
                byFold = echo::perFrame<Family, channels, frames> (fold[0], fold[frames - 1]);
            }
            else if constexpr (frames == 2)
                bySide = sides2, byFold = folds2;
            else
                bySide = sides, byFold = folds;

            if constexpr (inputs == 1)
                return eachTwice (finiteOrZero (Family::template Lanes<frames>::load (in0 + i))) * bySide;
            else
            {
                const auto in = finiteOrZero (Frames<frames>::loadFrames (in0 + i, in1 + i));
                return in * bySide + swapPairs (in) * byFold;
            }
        }
    }

    template <int frames>
    void output (int i, Frames<frames> echo) noexcept
    {
        Frames<frames> gains;
        if (gainMoves)
        {
            const float first = gain->blend (gainTarget);
            const float last = frames == 2 ? gain->blend (gainTarget) : first;
            gains = echo::perFrame<Family, channels, frames> (first, last);
        }
        else if constexpr (frames == 2)
            gains = gains2;
        else
            gains = firstHalf (gains2);

        const auto out = clipToFullScale (echo * gains);
        if constexpr (channels == 2)
            storeFrames (out, out0 + i, out1 + i);
        else
            out.store (out0 + i);
    }
};
} // namespace

EchoEngine::EchoEngine()
    :
#if ! defined(__SSE2__)
      balanceBufferL ((size_t) maxBlockChunk, 0.0f),
      balanceBufferR ((size_t) maxBlockChunk, 0.0f),
#endif
      bypassFadeInput ((size_t) (2 * bypassFadeSamples), 0.0f)
{
    for (auto& channel : scopeBuffers)
        for (auto& sample : channel)
            sample.store (0.0f, relaxed);
    for (int i = 0; i < numParameters; ++i)
        parameterValues[(size_t) i].store (parameterTable[(size_t) i].defaultValue, relaxed);

    // Every target follows the defaults from the start (at the default rate,
    // until a host gives its own).
    for (int i = 0; i < numParameters; ++i)
        applyParameter (i, parameterValues[(size_t) i].load (relaxed));
}

//==============================================================================
bool EchoEngine::setParameter (int index, float x) noexcept
{
    // A non-finite value would become a non-finite delay length, coefficient
    // or gain and poison the audio for good: it is not taken at all.
    if (! isParameterIndex (index) || ! std::isfinite (x))
        return false;

    parameterValues[(size_t) index].store (x, relaxed);
    applyParameter (index, x);
    return true;
}

float EchoEngine::getParameter (int index) const noexcept
{
    return isParameterIndex (index) ? parameterValues[(size_t) index].load (relaxed) : 0.0f;
}

bool EchoEngine::setSampleRate (double newRate) noexcept
{
    // The rate is kept in single precision: a rate that is no finite float is refused too.
    const auto rate = (float) newRate;
    if (! (std::isfinite (newRate) && newRate >= minimumSampleRate && std::isfinite (rate)))
        return false;

    sampleRate.store (rate, relaxed);
    for (int index : { kDelayTime, kDelayFeedback, kHighCut, kLowCut })
        applyParameter (index, parameterValues[(size_t) index].load (relaxed));
    return true;
}

void EchoEngine::applyParameter (int index, float x) noexcept
{
    const float rate = sampleRate.load (relaxed);

    switch (index)
    {
        case kDelayTime:     applyDelayTime (x); break;
        case kDelayFeedback: delayLine.setFeedback (loopGainFor (x)); break;
        case kMode:          applyMode (x); break;
        case kBalance:       balanceTarget.store (balanceTargetFor (x), relaxed); break;
        case kPingPong:      delayLine.setPingPong (x); break;
        case kHighCut:       delayLine.setLowPassCoefficient (onePoleCoefficientFor (highCutFrequencyFor (x), rate)); break;
        case kLowCut:        delayLine.setHighPassCoefficient (onePoleCoefficientFor (lowCutFrequencyFor (x), rate)); break;
        case kDryWet:        delayLine.setDryWet (x); break;
        case kGain:          gainTarget.store (outputGainFor (x), relaxed); break;
        default: break;
    }
}

void EchoEngine::applyDelayTime (float x) noexcept
{
    if (isSynced())
    {
        // The sync delay itself is recomputed from the transport every block.
        syncNoteIndex.store (syncNoteIndexFor (x), relaxed);
        return;
    }

    const ModeRange range { modeMinSeconds.load (relaxed), modeMaxSeconds.load (relaxed) };
    delayLine.setDelaySamples (fixedModeDelaySamples (x, range, sampleRate.load (relaxed)));
}

// Sync mode keeps whichever range was last in force. The delay time means
// something else in the new mode: it is applied again.
void EchoEngine::applyMode (float x) noexcept
{
    if (const auto mode = delayModeFor (x))
    {
        if (*mode != modeSync)
        {
            modeMinSeconds.store (fixedModeRanges[(size_t) *mode].minSeconds, relaxed);
            modeMaxSeconds.store (fixedModeRanges[(size_t) *mode].maxSeconds, relaxed);
        }
        delayMode.store (*mode, relaxed);
    }

    applyDelayTime (parameterValues[kDelayTime].load (relaxed));
}

float EchoEngine::getDelayTimeSeconds() const noexcept
{
    const int mode = delayMode.load (relaxed);
    if (mode == modeSync)
        return 1.0f;
    return fixedModeSeconds (parameterValues[kDelayTime].load (relaxed), fixedModeRanges[(size_t) mode]);
}

double EchoEngine::getTailSamples() const noexcept
{
    return echoTailSamples ({ delayLine.getTargetDelay(), delayLine.getFeedbackTarget(),
                              delayLine.getLowPassCoefficientTarget(), delayLine.getHighPassCoefficientTarget(),
                              centreUnityCrossfade (delayLine.getDryWetTarget()).second, gainTarget.load (relaxed) });
}

//==============================================================================
void EchoEngine::followTransport (const Transport& newTransport) noexcept
{
    transport = newTransport;
}

// No tempo means 120 bpm, no signature a quarter-note beat. A tempo or
// signature that makes no sense keeps the delay where it was.
void EchoEngine::updateSyncDelay() noexcept
{
    const double bpm = transport.bpm.value_or (fallbackBpm);
    const double denominator = transport.denominator.value_or (fallbackDenominator);
    if (! (std::isfinite (bpm) && bpm > 0.0 && std::isfinite (denominator) && denominator > 0.0))
        return;

    delayLine.setDelaySamples (tempoNoteDelaySamples (syncNoteIndex.load (relaxed), bpm, denominator,
                                                      sampleRate.load (relaxed)));
}

//==============================================================================
// What process() runs: the loop two lanes at a time where SSE2 is there;
// without it, the pipeline such a build has always run (X87Pipeline.cpp).
#if defined(__SSE2__)
using PipelineOfThisBuild = lanes::Sse2Family;
#else
using PipelineOfThisBuild = X87Pipeline;
#endif

void EchoEngine::process (const AudioBlock& block) noexcept
{
    processWith<PipelineOfThisBuild> (block);
}

void EchoEngine::processOneLane (const AudioBlock& block) noexcept
{
    processWith<lanes::ScalarFamily> (block);
}

template <typename Family>
void EchoEngine::processWith (const AudioBlock& block) noexcept
{
    if (! bypassActive)
    {
        runEcho<Family> (block);
        return;
    }

    // Back from a bypass: the echo starts empty (what played before the
    // bypass does not come back), and the input fades into the echo's output.
    bypassActive = false;
    delayLine.silence();
    const int fadeLength = keepInputForFade (block);
    runEcho<Family> (block);
    fadeBetweenEchoAndInput (block, fadeLength, false);
}

void EchoEngine::processBypassed (const AudioBlock& block) noexcept
{
    passInputThrough (block);
    if (bypassActive)
        return;

    bypassActive = true;
    const int fadeLength = keepInputForFade (block);
    runEcho<PipelineOfThisBuild> (headOf (block, fadeLength));
    fadeBetweenEchoAndInput (block, fadeLength, true);
}

template <typename Family>
void EchoEngine::runEcho (const AudioBlock& block) noexcept
{
    const ScopedNoDenormals noDenormals;

    if (isSynced())
        updateSyncDelay();
    settleIfFresh (block);

    // Long blocks go through the whole pipeline in consecutive chunks.
    forEachSlice (block.numSamples, maxBlockChunk, [&] (int start, int length) { processChunk<Family> (block, start, length); });

    captureScope (block);
}

// A fresh start is a settled start. Until the first sound has been heard,
// every smoothed value stands on its target: the first sound meets an
// instance that has long been running with these settings, where the
// delay line's construction values would have made an offline render or a
// just-opened session glide audibly for seconds. Silence before it changes
// nothing (nothing has entered the loop, and silence stays silence), so a
// host that runs a block or two of it first, as Ardour does to read an LV2
// plug-in's latency before restoring its state, still gets a fresh start.
// From the first sound on, the glide and the smoothing law take every change.
void EchoEngine::settleIfFresh (const AudioBlock& block) noexcept
{
    if (! freshStart)
        return;

    delayLine.settleOnTargets();
    balance.landOn (balanceTarget.load (relaxed));
    gain.landOn (gainTarget.load (relaxed));
    freshStart = isSilentInput (block);
}

// The output gain's rule, decided once per block: it moves while it is more
// than a millionth from its target and a step of the law still changes it.
// A gain the law can no longer move (it stops short of its target) is at
// rest where it stopped; one within the millionth lands on its target.
bool EchoEngine::isGainMoving (float target) const noexcept
{
    return gain.isMoving (target) && smoothingBlend (gain.current, target) != gain.current;
}

// The echo's loop with the input's cleaning and balance before it and the
// output gain and clip after it, in one pass. Channels past the echo's (a
// host may pass more than the layout has) are cleaned, scaled and clipped on
// their own. Once the echo has died away, a silent input costs next to
// nothing (passSilence).
template <typename Family>
void EchoEngine::processChunk (const AudioBlock& block, int start, int numSamples) noexcept
{
    const int channels = std::min (block.numOutputs, 2);
    const bool twoInputs = channels == 2 && block.numInputs >= 2;

    Stages stages;
    stages.balanceTarget = balanceTarget.load (relaxed);
    stages.gainTarget = gainTarget.load (relaxed);
    stages.balanceMoves = channels == 2 && ! balance.isAtRest (stages.balanceTarget);
    stages.gainMoves = isGainMoving (stages.gainTarget);
    if (! gain.isMoving (stages.gainTarget))
        gain.landOn (stages.gainTarget);
    const Smoother gainAtStart = gain;

    lastMotion = {};
    passedSilence = false;
    if (channels > 0)
    {
        const bool silentInput = isSilent (block.channel (0) + start, numSamples)
                              && (! twoInputs || isSilent (block.channel (1) + start, numSamples));
        if (silentInput && silenceShortcut && ! stages.gainMoves && ! stages.balanceMoves && delayLine.hasDiedAway (channels))
            passSilence (block, start, numSamples, channels);
        else if (channels == 1)
            runEchoPass<Family, 1, 1> (block, start, numSamples, stages, silentInput);
        else if (twoInputs)
            runEchoPass<Family, 2, 2> (block, start, numSamples, stages, silentInput);
        else
            runEchoPass<Family, 2, 1> (block, start, numSamples, stages, silentInput);
    }

    cleanAndScaleOtherChannels (block, start, numSamples, channels, gainAtStart, stages);
}

template <typename Family, int channels, int inputs>
void EchoEngine::runEchoPass (const AudioBlock& block, int start, int numSamples, const Stages& stages,
                              bool inputIsSilent) noexcept
{
    float* out0 = block.channel (0) + start;
    float* out1 = channels == 2 ? block.channel (1) + start : nullptr;
    EngineEnds<Family, channels, inputs> ends (out0, inputs == 2 ? out1 : nullptr, out0, out1, balance, stages.balanceTarget,
                                               stages.balanceMoves, gain, stages.gainTarget, stages.gainMoves);
    delayLine.process<Family, channels> (ends, numSamples, inputIsSilent);
    lastMotion = { delayLine.getLastMotion(), stages.balanceMoves, stages.gainMoves };
}

// What the loop gives a silent input once the echo has died away: +0 on
// every output (a silent input mixed with a zero echo, scaled and clipped),
// and its memory written with zeros.
void EchoEngine::passSilence (const AudioBlock& block, int start, int numSamples, int channels) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
        std::fill (block.channel (channel) + start, block.channel (channel) + start + numSamples, 0.0f);
    delayLine.passSilence (channels, numSamples);
    passedSilence = true;
}

// Channels the echo does not write: cleaned of non-finite samples, then
// through the same output gain (the same steps, when it moves) and the clip.
void EchoEngine::cleanAndScaleOtherChannels (const AudioBlock& block, int start, int numSamples, int fromChannel,
                                             Smoother gainSteps, const Stages& stages) noexcept
{
    if (fromChannel >= block.numChannels)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = stages.gainMoves ? gainSteps.blend (stages.gainTarget) : gainSteps.current;
        for (int channel = fromChannel; channel < block.numChannels; ++channel)
        {
            float& sample = block.channel (channel)[start + i];
            sample = clipToFullScale (finiteOrZero (sample) * g);
        }
    }
    if (fromChannel == 0)
        gain = gainSteps;  // no echo pass stepped it
}

void EchoEngine::captureScope (const AudioBlock& block) noexcept
{
    if (! scopeShown.load (relaxed))
        return;

    const int count = std::min (block.numSamples, scopeLength);
    scopeNumSamples.store (count, relaxed);

    // Only a stereo output fills the right scope; a mono one leaves it as it was.
    const int channels = block.numOutputs == 2 ? 2 : std::min (block.numOutputs, 1);
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = block.channel (channel);
        auto& scope = scopeBuffers[(size_t) channel];
        int i = 0;
        for (; i + 4 <= count; i += 4)  // four stores a turn: the loop's own cost shared out
        {
            scope[(size_t) i].store (samples[i], relaxed);
            scope[(size_t) i + 1].store (samples[i + 1], relaxed);
            scope[(size_t) i + 2].store (samples[i + 2], relaxed);
            scope[(size_t) i + 3].store (samples[i + 3], relaxed);
        }
        for (; i < count; ++i)
            scope[(size_t) i].store (samples[i], relaxed);
    }
}

//==============================================================================
// A mono input feeding a stereo output is heard on both sides.
void EchoEngine::passInputThrough (const AudioBlock& block) const noexcept
{
    for (int channel = std::max (block.numInputs, 1); channel < block.numChannels; ++channel)
    {
        float* samples = block.channel (channel);
        if (block.numInputs == 1)
            std::copy (block.channel (0), block.channel (0) + block.numSamples, samples);
        else
            std::fill (samples, samples + block.numSamples, 0.0f);
    }
}

// Keeps the start of the block as the input the crossfade works with; returns its length.
int EchoEngine::keepInputForFade (const AudioBlock& block) noexcept
{
    const int fadeLength = std::min (block.numSamples, bypassFadeSamples);
    const int numInputs = std::max (1, block.numInputs);
    for (int channel = 0; channel < std::min (block.numChannels, 2); ++channel)
    {
        const float* input = block.channel (std::min (channel, numInputs - 1));
        std::copy (input, input + fadeLength, bypassFadeInput.begin() + channel * bypassFadeSamples);
    }
    return fadeLength;
}

// Over the first fadeLength samples, from the echo's output to the kept input
// (towardsInput) or back, on a straight line; every output stays clipped.
void EchoEngine::fadeBetweenEchoAndInput (const AudioBlock& block, int fadeLength, bool towardsInput) const noexcept
{
    for (int channel = 0; channel < std::min (block.numChannels, 2); ++channel)
    {
        float* samples = block.channel (channel);
        const float* input = bypassFadeInput.data() + channel * bypassFadeSamples;
        for (int i = 0; i < fadeLength; ++i)
        {
            const float inputShare = (float) (i + 1) / (float) (fadeLength + 1);
            const float share = towardsInput ? inputShare : 1.0f - inputShare;
            samples[i] = clipToFullScale (samples[i] + share * (finiteOrZero (input[i]) - samples[i]));
        }
    }
}
} // namespace selvane
