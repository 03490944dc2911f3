// Two or four channels in SSE2 registers of two doubles: one register per pair of channels.
#include <emmintrin.h>

#include <algorithm>

#include "effects/kernels/KernelSets.h"

namespace {

// The gain over four samples of one channel, stored unscaled kGainLag samples before.
inline void ScaleFour(float* samples, __m128d gain) {
  const __m128 f = _mm_loadu_ps(samples);
  const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(f), gain));
  const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), gain));
  _mm_storeu_ps(samples, _mm_movelh_ps(low, high));
}

template <int kPairs, bool kScaled>
void FilterPairs(const BandRejectRun& run) {
  const __m128d a0 = _mm_set1_pd(run.k.a0), a1 = _mm_set1_pd(run.k.a1);
  const __m128d a2 = _mm_set1_pd(run.k.a2), b1 = _mm_set1_pd(run.k.b1);
  const __m128d b2 = _mm_set1_pd(run.k.b2), gain = _mm_set1_pd(run.gain);
  // One pair waits on its chain, and the gain goes kGainLag samples behind it; two pairs are
  // bound by their arithmetic, where the gain costs least while the samples are in registers.
  constexpr bool kGainBehind = kScaled && kPairs == 1;
  constexpr bool kGainAtOnce = kScaled && kPairs > 1;
  const double* in = run.inputHistory;
  const double* out = run.outputHistory;

  // Lane 0 of pair p holds channel 2p, lane 1 channel 2p + 1. The loops over pairs and samples
  // are unrolled, so that these arrays stay in registers.
  float* c0[kPairs];
  float* c1[kPairs];
  __m128d x1[kPairs], x2[kPairs], y1[kPairs], y2[kPairs];
  for (int p = 0; p < kPairs; ++p) {
    c0[p] = run.channels[2 * p];
    c1[p] = run.channels[2 * p + 1];
    x1[p] = _mm_set_pd(in[8 * p + 4], in[8 * p]);
    x2[p] = _mm_set_pd(in[8 * p + 5], in[8 * p + 1]);
    y1[p] = _mm_set_pd(out[8 * p + 4], out[8 * p]);
    y2[p] = _mm_set_pd(out[8 * p + 5], out[8 * p + 1]);
  }

  // The recurrence in its two halves, each in the straightforward loop's order: the inputs'
  // part ((x0·a0 + x1·a1) + x2·a2), which no output waits for, then the outputs' part, which
  // returns the pair's two outputs as floats in the low lanes.
  auto feedForward = [&](int p, __m128d x0) {
    const __m128d sum =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(x0, a0), _mm_mul_pd(x1[p], a1)), _mm_mul_pd(x2[p], a2));
    x2[p] = x1[p];
    x1[p] = x0;
    return sum;
  };
  auto feedBack = [&](int p, __m128d sum) {
    const __m128d y = _mm_sub_pd(_mm_sub_pd(sum, _mm_mul_pd(y1[p], b1)), _mm_mul_pd(y2[p], b2));
    y2[p] = y1[p];
    y1[p] = y;
    __m128 f = _mm_cvtpd_ps(y);
    if (kGainAtOnce) f = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(f), gain));
    return f;
  };

  static_assert(kGainLag % 4 == 0 && kHistoryFlushInterval % 4 == 0, "whole vector steps");
  // The samples before this one are scaled, in each array once.
  uint32_t scaledTo = 0;
  const std::size_t scaledChannels = DistinctChannels(run.channels, 2 * kPairs);

  for (uint32_t start = 0; start < run.sampleCount; start += kHistoryFlushInterval) {
    const uint32_t end = std::min(run.sampleCount, start + kHistoryFlushInterval);
    uint32_t n = start;
    for (; n + 4 <= end; n += 4) {
      // Four samples of each pair: interleave the two channels, widen, filter, and back.
      __m128d sum[kPairs][4];
#pragma GCC unroll 4
      for (int p = 0; p < kPairs; ++p) {
        const __m128 s0 = _mm_loadu_ps(c0[p] + n), s1 = _mm_loadu_ps(c1[p] + n);
        const __m128 lo = _mm_unpacklo_ps(s0, s1), hi = _mm_unpackhi_ps(s0, s1);
        sum[p][0] = feedForward(p, _mm_cvtps_pd(lo));
        sum[p][1] = feedForward(p, _mm_cvtps_pd(_mm_movehl_ps(lo, lo)));
        sum[p][2] = feedForward(p, _mm_cvtps_pd(hi));
        sum[p][3] = feedForward(p, _mm_cvtps_pd(_mm_movehl_ps(hi, hi)));
      }
      __m128 f[kPairs][4];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 4
        for (int p = 0; p < kPairs; ++p) f[p][i] = feedBack(p, sum[p][i]);
      }
#pragma GCC unroll 4
      for (int p = 0; p < kPairs; ++p) {
        const __m128 f01 = _mm_movelh_ps(f[p][0], f[p][1]), f23 = _mm_movelh_ps(f[p][2], f[p][3]);
        _mm_storeu_ps(c0[p] + n, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(c1[p] + n, _mm_shuffle_ps(f01, f23, _MM_SHUFFLE(3, 1, 3, 1)));
      }
      if (kGainBehind && n >= kGainLag) {
        for (std::size_t c = 0; c < scaledChannels; ++c) {
          ScaleFour(run.channels[c] + n - kGainLag, gain);
        }
        scaledTo = n + 4 - kGainLag;
      }
    }
    for (; n < end; ++n) {
#pragma GCC unroll 4
      for (int p = 0; p < kPairs; ++p) {
        const __m128d x0 = _mm_cvtps_pd(_mm_set_ps(0.0f, 0.0f, c1[p][n], c0[p][n]));
        const __m128 f = feedBack(p, feedForward(p, x0));
        c0[p][n] = _mm_cvtss_f32(f);
        c1[p][n] = _mm_cvtss_f32(_mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)));
      }
    }
    // SettleHistory, lane by lane.
    const __m128d zero = _mm_setzero_pd(), sign = _mm_set1_pd(-0.0);
    const __m128d limit = _mm_set1_pd(kSettledHistoryLimit);
#pragma GCC unroll 4
    for (int p = 0; p < kPairs; ++p) {
      const __m128d silent = _mm_and_pd(_mm_cmpeq_pd(x1[p], zero), _mm_cmpeq_pd(x2[p], zero));
      const __m128d small = _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, y1[p]), limit),
                                       _mm_cmplt_pd(_mm_andnot_pd(sign, y2[p]), limit));
      const __m128d settled = _mm_and_pd(silent, small);
      y1[p] = _mm_andnot_pd(settled, y1[p]);
      y2[p] = _mm_andnot_pd(settled, y2[p]);
    }
  }

  if (kGainBehind) {
    for (std::size_t c = 0; c < scaledChannels; ++c) {
      ScaleSamples(run.channels[c], scaledTo, run.sampleCount, run.gain);
    }
  }
  for (int p = 0; p < kPairs; ++p) {
    _mm_storel_pd(run.inputHistory + 8 * p, x1[p]);
    _mm_storeh_pd(run.inputHistory + 8 * p + 4, x1[p]);
    _mm_storel_pd(run.inputHistory + 8 * p + 1, x2[p]);
    _mm_storeh_pd(run.inputHistory + 8 * p + 5, x2[p]);
    _mm_storel_pd(run.outputHistory + 8 * p, y1[p]);
    _mm_storeh_pd(run.outputHistory + 8 * p + 4, y1[p]);
    _mm_storel_pd(run.outputHistory + 8 * p + 1, y2[p]);
    _mm_storeh_pd(run.outputHistory + 8 * p + 5, y2[p]);
  }
}

template <int kPairs>
void FilterPairsOf(const BandRejectRun& run) {
  if (run.scaled) {
    FilterPairs<kPairs, true>(run);
  } else {
    FilterPairs<kPairs, false>(run);
  }
}

}  // namespace

const BandRejectKernelSet kSse2BandRejectKernels{"sse2", FilterLoneChannel, FilterPairsOf<1>,
                                                 FilterPairsOf<2>, nullptr};
