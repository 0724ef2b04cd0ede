// The floor the plug-in is measured against: the same per-frame work as the
// echo's stereo path (input cleaned of non-finite samples, balance, the loop
// with ping-pong, memory write, interpolated read, high-pass, low-pass,
// dry/wet, the ±2 clamp, output gain and the clip), written as one bare loop
// over a block with nothing around it: no parameters, no smoothing, no block
// pipeline. Run under callgrind by scripts/bench-instructions.sh:
//   selvane-loop-floor CASE BLOCKS
// CASE: two-lane (both channels in one SSE2 register), scalar (one channel at
// a time), glide (two-lane, with the delay length gliding every frame).

#include "Workload.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

using namespace bench;

namespace
{
// Ring length in frames; write and read indices wrap at this count, and the glide case clamps its
// delay to at most 480000, one below it.
constexpr int memoryFrames = 480001;

// The controls as the settled workload leaves them (values of the same kind;
// their exact values do not change the work).
struct Controls
{
    float balanceLeft = 1.0f, balanceRight = 1.0f;
    float keep = 0.5f, cross = 0.5f, loopGain = 0.55f;
    // Weight of the older neighbour in the read: 0.75 × memory[read] + 0.25 × memory[older], a
    // delay of 17760.25 frames.
    float fraction = 0.25f;
    float highPass = 0.99f, lowPass = 0.3f;
    float dry = 1.0f, wet = 1.0f, gain = 1.0f;
    int delay = 17760;
};

// The state carried from block to block, kept apart from the memory so scalarLoop can copy it into
// locals without copying the vector.
struct EchoState
{
    int write = 0;
    // Read and moved only by the glide case; main swaps delayTarget every 64 blocks.
    double delay = 17760.0, delayTarget = 17760.0;
    float fbL = 0, fbR = 0, hpL = 0, hpR = 0, prevL = 0, prevR = 0, lpL = 0, lpR = 0;
};

struct Echo : EchoState
{
    // Frame k's left sample sits at 2k and its right at 2k + 1, so twoLaneLoop moves both channels
    // of a frame with one 8-byte load or store.
    std::vector<float> memory = std::vector<float> (2 * (size_t) memoryFrames, 0.0f);  // left and right interleaved
};

// Magnitudes under 1e-5 become exactly zero, so the filter states reach zero instead of lingering
// as tiny values.
float flush (float x) { return std::fabs (x) < 0.00001f ? 0.0f : x; }

void scalarLoop (Echo& echo, const Controls& c, const float* inL, const float* inR, float* outL, float* outR, int n)
{
    // Copied back at the end of the loop.
    EchoState e = echo;  // the state in registers
    float* const memory = echo.memory.data();
    for (int i = 0; i < n; ++i)
    {
        const float a0 = std::isfinite (inL[i]) ? inL[i] : 0.0f, b0 = std::isfinite (inR[i]) ? inR[i] : 0.0f;
        // With both balances at 1 the cross terms vanish and each channel passes unchanged.
        const float l = a0 * c.balanceLeft + (1.0f - c.balanceRight) * b0, r = (1.0f - c.balanceLeft) * a0 + c.balanceRight * b0;
        // Advanced before writing, so write names this frame's slot.
        if (++e.write == memoryFrames)
            e.write = 0;
        const float a = l + e.fbL, b = r + e.fbR;
        // Keep and cross mix both channels, clamped to ±2, then scaled: with a = 1, b = 0 and both
        // at 0.5, each side stores 0.55 × 0.5 = 0.275.
        memory[2 * (size_t) e.write] = c.loopGain * std::min (std::max (-2.0f, a * c.keep + b * c.cross), 2.0f);
        memory[2 * (size_t) e.write + 1] = c.loopGain * std::min (std::max (-2.0f, b * c.keep + a * c.cross), 2.0f);
        // Wraps below zero: write 100 with delay 17760 reads 100 − 17760 + 480001 = 462341.
        int read = e.write - c.delay;
        if (read < 0)
            read += memoryFrames;
        const int older = read == 0 ? memoryFrames - 1 : read - 1;
        const float sL = (1.0f - c.fraction) * memory[2 * (size_t) read] + c.fraction * memory[2 * (size_t) older];
        const float sR = (1.0f - c.fraction) * memory[2 * (size_t) read + 1] + c.fraction * memory[2 * (size_t) older + 1];
        // One-pole high-pass: y = c·(y + x − previous x).
        e.hpL = flush (c.highPass * (e.hpL + sL - e.prevL));
        e.prevL = sL;
        e.hpR = flush (c.highPass * (e.hpR + sR - e.prevR));
        e.prevR = sR;
        // The low-passed signal is also the feedback added to the next frame's input.
        e.fbL = e.lpL = flush ((1.0f - c.lowPass) * e.hpL + c.lowPass * e.lpL);
        e.fbR = e.lpR = flush ((1.0f - c.lowPass) * e.hpR + c.lowPass * e.lpR);
        const float oL = std::min (std::max (l * c.dry + e.fbL * c.wet, -2.0f), 2.0f) * c.gain;
        const float oR = std::min (std::max (r * c.dry + e.fbR * c.wet, -2.0f), 2.0f) * c.gain;
        // oL == oL is false only for NaN, which is replaced by zero before the ±1 clip.
        outL[i] = std::min (std::max (oL == oL ? oL : 0.0f, -1.0f), 1.0f);
        outR[i] = std::min (std::max (oR == oR ? oR : 0.0f, -1.0f), 1.0f);
    }
    static_cast<EchoState&> (echo) = e;
}

#if defined(__SSE2__)
// glide picks at compile time whether the delay length moves every frame or stays at the controls'
// value.
template <bool glide>
void twoLaneLoop (Echo& e, const Controls& c, const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const auto both = [] (float left, float right) { return _mm_setr_ps (left, right, 0.0f, 0.0f); };
    // After the lane swap at the use site, lane 0 gets (1 − balanceRight)·right and lane 1 (1 −
    // balanceLeft)·left, matching the scalar balance.
    const __m128 balance = both (c.balanceLeft, c.balanceRight), fold = both (1.0f - c.balanceRight, 1.0f - c.balanceLeft);
    const __m128 keep = _mm_set1_ps (c.keep), cross = _mm_set1_ps (c.cross), loopGain = _mm_set1_ps (c.loopGain);
    const __m128 hpC = _mm_set1_ps (c.highPass), lpC = _mm_set1_ps (c.lowPass), lpTake = _mm_set1_ps (1.0f - c.lowPass);
    const __m128 dry = _mm_set1_ps (c.dry), wet = _mm_set1_ps (c.wet), gain = _mm_set1_ps (c.gain);
    const __m128 two = _mm_set1_ps (2.0f), minusTwo = _mm_set1_ps (-2.0f), one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
    // Clearing the sign bit and comparing with FLT_MAX is false for infinities and NaN, so the
    // mask zeroes them as isfinite does in the scalar loop.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)), largest = _mm_set1_ps (FLT_MAX);
    const __m128 floor = _mm_set1_ps (0.00001f);
    __m128 fraction = _mm_set1_ps (c.fraction), take = _mm_sub_ps (one, fraction);
    int delay = c.delay, write = e.write;
    double delayNow = e.delay;
    const double delayTarget = e.delayTarget;
    // lp starts equal to fb because the loop always sets both to the same value.
    __m128 fb = both (e.fbL, e.fbR), hp = both (e.hpL, e.hpR), prev = both (e.prevL, e.prevR), lp = fb;
    float* const memory = e.memory.data();

    for (int i = 0; i < n; ++i)
    {
        __m128 in = _mm_unpacklo_ps (_mm_load_ss (inL + i), _mm_load_ss (inR + i));
        in = _mm_and_ps (in, _mm_cmple_ps (_mm_and_ps (in, magnitude), largest));
        // Shuffle 0xe1 swaps lanes 0 and 1.
        const __m128 x = _mm_add_ps (_mm_mul_ps (in, balance), _mm_mul_ps (_mm_shuffle_ps (in, in, 0xe1), fold));
        if (++write == memoryFrames)
            write = 0;
        const __m128 ab = _mm_add_ps (x, fb);
        const __m128 mixed = _mm_add_ps (_mm_mul_ps (ab, keep), _mm_mul_ps (_mm_shuffle_ps (ab, ab, 0xe1), cross));
        // Stores the low two lanes, left and right of this frame, in one 8-byte write.
        _mm_storel_pi ((__m64*) (memory + 2 * write), _mm_mul_ps (loopGain, _mm_min_ps (two, _mm_max_ps (mixed, minusTwo))));
        if constexpr (glide)
        {
            // Moves 0.00002 of the distance each frame and snaps within 1e-7: from 9600 towards
            // 28800 the first step is 0.384 frames.
            delayNow = std::fabs (delayNow - delayTarget) > 1e-7 ? 0.99998 * delayNow + 0.00002 * delayTarget : delayTarget;
            delayNow = std::clamp (delayNow, 10.0, 480000.0);
            // The whole part indexes the memory; the remainder becomes the interpolation weight.
            delay = (int) delayNow;
            fraction = _mm_set1_ps ((float) (delayNow - delay));
            take = _mm_sub_ps (one, fraction);
        }
        int read = write - delay;
        if (read < 0)
            read += memoryFrames;
        const int older = read == 0 ? memoryFrames - 1 : read - 1;
        // Each 8-byte load brings one frame's left and right into lanes 0 and 1.
        const __m128 s = _mm_add_ps (_mm_mul_ps (take, _mm_castpd_ps (_mm_load_sd ((const double*) (memory + 2 * read)))),
                                     _mm_mul_ps (fraction, _mm_castpd_ps (_mm_load_sd ((const double*) (memory + 2 * older)))));
        hp = _mm_mul_ps (hpC, _mm_sub_ps (_mm_add_ps (hp, s), prev));
        // Lanes whose magnitude is under the floor are zeroed, as flush does.
        hp = _mm_andnot_ps (_mm_cmplt_ps (_mm_and_ps (hp, magnitude), floor), hp);
        prev = s;
        lp = _mm_add_ps (_mm_mul_ps (lpTake, hp), _mm_mul_ps (lpC, lp));
        fb = lp = _mm_andnot_ps (_mm_cmplt_ps (_mm_and_ps (lp, magnitude), floor), lp);
        __m128 out = _mm_add_ps (_mm_mul_ps (x, dry), _mm_mul_ps (fb, wet));
        out = _mm_mul_ps (_mm_min_ps (two, _mm_max_ps (minusTwo, out)), gain);
        // The self-comparison mask zeroes NaN lanes before the ±1 clip.
        out = _mm_min_ps (one, _mm_max_ps (minusOne, _mm_and_ps (out, _mm_cmpeq_ps (out, out))));
        _mm_store_ss (outL + i, out);
        // Shuffle 0x55 brings lane 1, the right channel, down to lane 0.
        _mm_store_ss (outR + i, _mm_shuffle_ps (out, out, 0x55));
    }

    e.write = write;
    e.delay = delayNow;
    const auto keepLanes = [] (__m128 v, float& left, float& right) {
        left = _mm_cvtss_f32 (v);
        right = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 0x55));
    };
    keepLanes (fb, e.fbL, e.fbR);
    keepLanes (hp, e.hpL, e.hpR);
    keepLanes (prev, e.prevL, e.prevR);
    keepLanes (lp, e.lpL, e.lpR);
}
#endif
} // namespace

// What callgrind counts: one block of the bare loop.
__attribute__ ((noinline)) void measuredLoop (int which, Echo& e, const Controls& c, const float* inL, const float* inR,
                                              float* outL, float* outR, int n)
{
#if defined(__SSE2__)
    // which indexes the cases array in main: 0 scalar, 1 two-lane, 2 glide; without SSE2 main
    // accepts only 0.
    if (which == 1)
        return twoLaneLoop<false> (e, c, inL, inR, outL, outR, n);
    if (which == 2)
        return twoLaneLoop<true> (e, c, inL, inR, outL, outR, n);
#endif
    scalarLoop (e, c, inL, inR, outL, outR, n);
}

int main (int argc, char* argv[])
{
    const char* cases[] = { "scalar", "two-lane", "glide" };
    int which = -1;
    for (int i = 0; i < 3; ++i)
        if (argc == 3 && std::strcmp (argv[1], cases[i]) == 0)
            which = i;
    // atoi yields 0 for a non-number, which the check below rejects.
    const int blocks = argc == 3 ? std::atoi (argv[2]) : 0;
    if (which < 0 || blocks < 1)
    {
        std::fprintf (stderr, "usage: selvane-loop-floor scalar|two-lane|glide BLOCKS\n");
        return 2;
    }
#if ! defined(__SSE2__)
    if (which != 0)
    {
        std::fprintf (stderr, "selvane-loop-floor: no SSE2 in this build\n");
        return 2;
    }
#endif

    Echo echo;
    Controls controls;
    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The input repeats every inputFrames frames.
            const int frame = (block * blockSize + i) % inputFrames;
            inL[(size_t) i] = inputSample (0, frame);
            inR[(size_t) i] = inputSample (1, frame);
        }
        // Blocks 0–63 aim at 9600, 64–127 at 28800, and so on; only the glide case reads the
        // target.
        if (block % 64 == 0)
            echo.delayTarget = (block / 64) % 2 ? 28800.0 : 9600.0;
        measuredLoop (which, echo, controls, inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
    }
    // Printing an output sample keeps the computed result in use.
    std::printf ("%s: %d blocks of %d frames, output %g\n", cases[which], blocks, blockSize, (double) outL[0]);
    return 0;
}
