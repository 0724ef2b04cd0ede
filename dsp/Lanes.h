#pragma once

#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// The lane types the echo's loop is written over. A value of Lanes<N> is N
// floats that every operation treats alike: the N channels of one frame, or
// the channels of two consecutive frames side by side (left, right, left,
// right). Two families give the same bits:
//  - ScalarLanes: one lane at a time in plain scalar arithmetic, the
//    reference the others are held to;
//  - Sse2Lanes: up to four lanes in one SSE2 register.
// Each operation is the scalar one, operation for operation and in the same
// order (min and max with the operands the scalar code gives them, so a NaN
// goes the same way), so each lane's result is the scalar result exactly. A
// family for another instruction set (NEON's two-lane registers, say)
// supplies the same operations.
namespace selvane::lanes
{
//==============================================================================
// One lane at a time.
template <int N>
struct ScalarLanes
{
    float v[N];

    static ScalarLanes splat (float x) noexcept
    {
        ScalarLanes r;
        for (auto& lane : r.v)
            lane = x;
        return r;
    }

    // N floats from memory, `stride` floats apart.
    static ScalarLanes load (const float* p, int stride = 1) noexcept
    {
        ScalarLanes r;
        for (int i = 0; i < N; ++i)
            r.v[i] = p[i * stride];
        return r;
    }

    void store (float* p, int stride = 1) const noexcept
    {
        for (int i = 0; i < N; ++i)
            p[i * stride] = v[i];
    }

    // N/2 frames of two channels read from two arrays (left, right, left, right).
    static ScalarLanes loadFrames (const float* left, const float* right) noexcept
    {
        ScalarLanes r;
        for (int i = 0; i < N / 2; ++i)
        {
            r.v[2 * i] = left[i];
            r.v[2 * i + 1] = right[i];
        }
        return r;
    }

    float lane (int i) const noexcept { return v[i]; }
};

template <int N, typename Op>
ScalarLanes<N> eachLane (ScalarLanes<N> a, ScalarLanes<N> b, Op op) noexcept
{
    ScalarLanes<N> r;
    for (int i = 0; i < N; ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}

template <int N, typename Op>
ScalarLanes<N> eachLane (ScalarLanes<N> a, Op op) noexcept
{
    ScalarLanes<N> r;
    for (int i = 0; i < N; ++i)
        r.v[i] = op (a.v[i]);
    return r;
}

template <int N> ScalarLanes<N> operator+ (ScalarLanes<N> a, ScalarLanes<N> b) noexcept { return eachLane (a, b, [] (float x, float y) { return x + y; }); }
template <int N> ScalarLanes<N> operator- (ScalarLanes<N> a, ScalarLanes<N> b) noexcept { return eachLane (a, b, [] (float x, float y) { return x - y; }); }
template <int N> ScalarLanes<N> operator* (ScalarLanes<N> a, ScalarLanes<N> b) noexcept { return eachLane (a, b, [] (float x, float y) { return x * y; }); }

// Two values of N lanes side by side, and back.
template <int N>
ScalarLanes<2 * N> join (ScalarLanes<N> a, ScalarLanes<N> b) noexcept
{
    ScalarLanes<2 * N> r;
    for (int i = 0; i < N; ++i)
    {
        r.v[i] = a.v[i];
        r.v[N + i] = b.v[i];
    }
    return r;
}

template <int N>
ScalarLanes<N / 2> firstHalf (ScalarLanes<N> a) noexcept
{
    ScalarLanes<N / 2> r;
    for (int i = 0; i < N / 2; ++i)
        r.v[i] = a.v[i];
    return r;
}

template <int N>
ScalarLanes<N / 2> secondHalf (ScalarLanes<N> a) noexcept
{
    ScalarLanes<N / 2> r;
    for (int i = 0; i < N / 2; ++i)
        r.v[i] = a.v[N / 2 + i];
    return r;
}

// Left and right of each frame swapped.
template <int N>
ScalarLanes<N> swapPairs (ScalarLanes<N> a) noexcept
{
    ScalarLanes<N> r;
    for (int i = 0; i < N; i += 2)
    {
        r.v[i] = a.v[i + 1];
        r.v[i + 1] = a.v[i];
    }
    return r;
}

// Each lane twice: one channel heard on both sides.
template <int N>
ScalarLanes<2 * N> eachTwice (ScalarLanes<N> a) noexcept
{
    ScalarLanes<2 * N> r;
    for (int i = 0; i < N; ++i)
        r.v[2 * i] = r.v[2 * i + 1] = a.v[i];
    return r;
}

// N/2 frames of two channels written to two arrays.
template <int N>
void storeFrames (ScalarLanes<N> a, float* left, float* right) noexcept
{
    for (int i = 0; i < N / 2; ++i)
    {
        left[i] = a.v[2 * i];
        right[i] = a.v[2 * i + 1];
    }
}

// The arithmetic every family repeats lane for lane.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
inline float flushBelow (float x, float floor) noexcept { return std::fabs (x) < floor ? 0.0f : x; }
// std::clamp's result for every finite value, a NaN kept.
inline float clampTo (float x, float limit) noexcept { return std::min (std::max (x, -limit), limit); }
// The limit first in the max: a NaN becomes the negative limit.
inline float clampNumberTo (float x, float limit) noexcept { return std::min (std::max (-limit, x), limit); }
// Full scale, and a NaN becomes silence.
inline float clipToFullScale (float x) noexcept
{
    const float number = x == x ? x : 0.0f;
    return std::min (std::max (number, -1.0f), 1.0f);
}

template <int N> ScalarLanes<N> finiteOrZero (ScalarLanes<N> a) noexcept { return eachLane (a, [] (float x) { return finiteOrZero (x); }); }
template <int N> ScalarLanes<N> flushBelow (ScalarLanes<N> a, float floor) noexcept { return eachLane (a, [floor] (float x) { return flushBelow (x, floor); }); }
template <int N> ScalarLanes<N> clampTo (ScalarLanes<N> a, float limit) noexcept { return eachLane (a, [limit] (float x) { return clampTo (x, limit); }); }
template <int N> ScalarLanes<N> clampNumberTo (ScalarLanes<N> a, float limit) noexcept { return eachLane (a, [limit] (float x) { return clampNumberTo (x, limit); }); }
template <int N> ScalarLanes<N> clipToFullScale (ScalarLanes<N> a) noexcept { return eachLane (a, [] (float x) { return clipToFullScale (x); }); }
template <int N>
ScalarLanes<N> smoothTowards (ScalarLanes<N> current, ScalarLanes<N> target) noexcept
{
    return eachLane (current, target, [] (float c, float t) { return selvane::smoothTowards (c, t); });
}

//==============================================================================
#if defined(__SSE2__)
// Up to four lanes in one register; the lanes past N are zero when loaded and
// never read.
template <int N>
struct Sse2Lanes
{
    static_assert (N == 1 || N == 2 || N == 4);
    __m128 v;

    static Sse2Lanes splat (float x) noexcept { return { _mm_set1_ps (x) }; }

    static Sse2Lanes load (const float* p, int stride = 1) noexcept
    {
        if constexpr (N == 1)
            return { _mm_load_ss (p) };
        else if constexpr (N == 2)
            return { stride == 1 ? _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)))
                                 : _mm_unpacklo_ps (_mm_load_ss (p), _mm_load_ss (p + stride)) };
        else
            return { stride == 1 ? _mm_loadu_ps (p)
                                 : _mm_setr_ps (p[0], p[stride], p[2 * stride], p[3 * stride]) };
    }

    void store (float* p, int stride = 1) const noexcept
    {
        if constexpr (N == 1)
            _mm_store_ss (p, v);
        else if constexpr (N == 2)
        {
            if (stride == 1)
                _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
            else
            {
                _mm_store_ss (p, v);
                _mm_store_ss (p + stride, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
            }
        }
        else
        {
            if (stride == 1)
                _mm_storeu_ps (p, v);
            else
                for (int i = 0; i < 4; ++i)
                    p[i * stride] = lane (i);
        }
    }

    static Sse2Lanes loadFrames (const float* left, const float* right) noexcept
    {
        static_assert (N == 2 || N == 4);
        if constexpr (N == 2)
            return { _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)) };
        else
            return { _mm_unpacklo_ps (Sse2Lanes<2>::load (left).v, Sse2Lanes<2>::load (right).v) };
    }

    float lane (int i) const noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        return lanes[i];
    }
};

template <int N> Sse2Lanes<N> operator+ (Sse2Lanes<N> a, Sse2Lanes<N> b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
template <int N> Sse2Lanes<N> operator- (Sse2Lanes<N> a, Sse2Lanes<N> b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
template <int N> Sse2Lanes<N> operator* (Sse2Lanes<N> a, Sse2Lanes<N> b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

template <int N>
Sse2Lanes<2 * N> join (Sse2Lanes<N> a, Sse2Lanes<N> b) noexcept
{
    if constexpr (N == 1)
        return { _mm_unpacklo_ps (a.v, b.v) };
    else
        return { _mm_movelh_ps (a.v, b.v) };
}

template <int N>
Sse2Lanes<N / 2> firstHalf (Sse2Lanes<N> a) noexcept
{
    return { a.v };
}

template <int N>
Sse2Lanes<N / 2> secondHalf (Sse2Lanes<N> a) noexcept
{
    if constexpr (N == 2)
        return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)) };
    else
        return { _mm_movehl_ps (a.v, a.v) };
}

template <int N>
Sse2Lanes<N> swapPairs (Sse2Lanes<N> a) noexcept
{
    return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (2, 3, 0, 1)) };
}

template <int N>
Sse2Lanes<2 * N> eachTwice (Sse2Lanes<N> a) noexcept
{
    return { _mm_unpacklo_ps (a.v, a.v) };
}

template <int N>
void storeFrames (Sse2Lanes<N> a, float* left, float* right) noexcept
{
    if constexpr (N == 2)
    {
        _mm_store_ss (left, a.v);
        _mm_store_ss (right, _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    else
    {
        const __m128 byChannel = _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 1, 2, 0));  // left, left, right, right
        _mm_storel_pi (reinterpret_cast<__m64*> (left), byChannel);
        _mm_storeh_pi (reinterpret_cast<__m64*> (right), byChannel);
    }
}

inline __m128 magnitudeOf (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }

template <int N>
Sse2Lanes<N> finiteOrZero (Sse2Lanes<N> a) noexcept
{
    return { _mm_and_ps (a.v, _mm_cmple_ps (magnitudeOf (a.v), _mm_set1_ps (std::numeric_limits<float>::max()))) };
}

template <int N>
Sse2Lanes<N> flushBelow (Sse2Lanes<N> a, float floor) noexcept
{
    return { _mm_andnot_ps (_mm_cmplt_ps (magnitudeOf (a.v), _mm_set1_ps (floor)), a.v) };
}

// std::max (x, -limit), then std::min (that, limit).
template <int N>
Sse2Lanes<N> clampTo (Sse2Lanes<N> a, float limit) noexcept
{
    return { _mm_min_ps (_mm_set1_ps (limit), _mm_max_ps (_mm_set1_ps (-limit), a.v)) };
}

// std::max (-limit, x), then std::min (that, limit).
template <int N>
Sse2Lanes<N> clampNumberTo (Sse2Lanes<N> a, float limit) noexcept
{
    return { _mm_min_ps (_mm_set1_ps (limit), _mm_max_ps (a.v, _mm_set1_ps (-limit))) };
}

template <int N>
Sse2Lanes<N> clipToFullScale (Sse2Lanes<N> a) noexcept
{
    const __m128 number = _mm_and_ps (a.v, _mm_cmpeq_ps (a.v, a.v));
    return { _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_set1_ps (-1.0f), number)) };
}

// The smoothing law on the first two lanes: the gap in single precision,
// compared and blended in double, stored back as a float, landing where the
// gap is small.
template <int N>
Sse2Lanes<N> smoothTowards (Sse2Lanes<N> current, Sse2Lanes<N> target) noexcept
{
    static_assert (N <= 2);
    const __m128d gap = _mm_cvtps_pd (_mm_sub_ps (current.v, target.v));
    const __m128d magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), gap);
    const __m128d moving = _mm_cmpgt_pd (magnitude, _mm_set1_pd (smoothingThreshold));
    const __m128d blend = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (smoothingKeep), _mm_cvtps_pd (current.v)),
                                      _mm_mul_pd (_mm_set1_pd (smoothingTake), _mm_cvtps_pd (target.v)));
    // The two 64-bit lane masks as two 32-bit ones.
    const __m128 movingLanes = _mm_shuffle_ps (_mm_castpd_ps (moving), _mm_castpd_ps (moving), _MM_SHUFFLE (2, 2, 2, 0));
    return { _mm_or_ps (_mm_and_ps (movingLanes, _mm_cvtpd_ps (blend)), _mm_andnot_ps (movingLanes, target.v)) };
}
#endif

//==============================================================================
// A family as the loop names it: Lanes<N> is its type of N lanes.
struct ScalarFamily
{
    template <int N>
    using Lanes = ScalarLanes<N>;
};

#if defined(__SSE2__)
struct Sse2Family
{
    template <int N>
    using Lanes = Sse2Lanes<N>;
};
#endif
} // namespace selvane::lanes
