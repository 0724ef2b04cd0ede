#pragma once

// What every benchmark plays and turns, whichever way it reaches the plug-in
// (the processor directly, or the LV2 bundle through a host library): 48 kHz,
// one input signal made up front, the same settings, and the turns of the
// case where the delay keeps moving.

#include "dsp/ParameterTable.h"

#include <cmath>
#include <utility>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int smallBlockSize = 64;

// The settings every case starts from (the others stay at their defaults): a
// 0.37 s echo with some ping-pong, both loop filters doing something.
constexpr std::pair<int, float> settings[] = { { selvane::kDelayTime, 0.3f },
                                               { selvane::kPingPong, 0.5f },
                                               { selvane::kHighCut, 0.4f },
                                               { selvane::kLowCut, 0.2f } };

// Played before anything is measured: long enough for the delay to glide onto
// its length and every control to come to rest (about 43 s).
constexpr int settleFrames = 4000 * blockSize;

// The input: two tones, loud for 4000 frames in every 24000, quiet otherwise;
// the host's buffers are filled from a table of this made up front, so what
// is measured is the effect, not a signal generator.
constexpr int inputFrames = 256 * blockSize;
inline float inputSample (int channel, int frame)
{
    return 0.25f * std::sin (0.01f * (float) frame * (float) (channel % 2 + 1)) * (frame % 24000 < 4000 ? 1.0f : 0.1f);
}

// The moving case: every 64 blocks of 512 frames the delay time is turned
// back and forth, and the feedback with it, so the delay glides (and the loop
// gain smooths) all the time. A block of `frames` starting `firstFrame`
// frames after the first measured one turns them when a turn falls inside it;
// set (index, value) makes the change.
constexpr long turnEveryFrames = 64 * blockSize;
template <typename Set>
void turnTheDelayTime (long firstFrame, int frames, Set&& set)
{
    const long turn = (firstFrame + turnEveryFrames - 1) / turnEveryFrames * turnEveryFrames;
    if (turn == 0 || turn >= firstFrame + frames)
        return;
    const bool longer = (turn / turnEveryFrames) % 2 != 0;
    set (selvane::kDelayTime, longer ? 0.6f : 0.2f);
    set (selvane::kDelayFeedback, longer ? 0.7f : 0.4f);
}

// The case after a gain change and return: the gain turned down (about -30 dB)
// for a second, then back to its default for ten seconds, before measuring.
constexpr float gainAwayValue = 0.6f;
constexpr int gainAwayFrames = 48000;
constexpr int gainBackFrames = 480000;

// The silent case: the input stops and a minute passes before measuring.
constexpr int silenceBeforeFrames = 60 * 48000;
} // namespace bench
