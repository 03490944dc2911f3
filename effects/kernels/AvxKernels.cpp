// Four or eight channels in AVX registers of four doubles: one register per four channels.
// This file alone is compiled for AVX (without FMA); it runs only where the processor has it.
#include <immintrin.h>

#include <algorithm>

#include "effects/kernels/KernelSets.h"

namespace {

// The gain over four samples of one channel, stored unscaled kGainLag samples before.
inline void ScaleFour(float* samples, __m256d gain) {
  const __m256d widened = _mm256_cvtps_pd(_mm_loadu_ps(samples));
  _mm_storeu_ps(samples, _mm256_cvtpd_ps(_mm256_mul_pd(widened, gain)));
}

template <int kQuads, bool kScaled>
void FilterQuads(const BandRejectRun& run) {
  const __m256d a0 = _mm256_set1_pd(run.k.a0), a1 = _mm256_set1_pd(run.k.a1);
  const __m256d a2 = _mm256_set1_pd(run.k.a2), b1 = _mm256_set1_pd(run.k.b1);
  const __m256d b2 = _mm256_set1_pd(run.k.b2), gain = _mm256_set1_pd(run.gain);

  // Lane j of quad q holds channel 4q + j. The loops over quads and samples are unrolled, so
  // that these arrays stay in registers.
  float* const* channels = run.channels;
  __m256d x1[kQuads], x2[kQuads], y1[kQuads], y2[kQuads];
  auto gather = [](const double* history, int first) {
    return _mm256_set_pd(history[4 * (first + 3)], history[4 * (first + 2)],
                         history[4 * (first + 1)], history[4 * first]);
  };
  for (int q = 0; q < kQuads; ++q) {
    x1[q] = gather(run.inputHistory, 4 * q);
    x2[q] = gather(run.inputHistory + 1, 4 * q);
    y1[q] = gather(run.outputHistory, 4 * q);
    y2[q] = gather(run.outputHistory + 1, 4 * q);
  }

  // The recurrence in its two halves, each in the straightforward loop's order: the inputs'
  // part ((x0·a0 + x1·a1) + x2·a2), which no output waits for, then the outputs' part.
  auto feedForward = [&](int q, __m256d x0) {
    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(x0, a0), _mm256_mul_pd(x1[q], a1)), _mm256_mul_pd(x2[q], a2));
    x2[q] = x1[q];
    x1[q] = x0;
    return sum;
  };
  auto feedBack = [&](int q, __m256d sum) {
    const __m256d y =
        _mm256_sub_pd(_mm256_sub_pd(sum, _mm256_mul_pd(y1[q], b1)), _mm256_mul_pd(y2[q], b2));
    y2[q] = y1[q];
    y1[q] = y;
    return _mm256_cvtpd_ps(y);
  };

  static_assert(kGainLag % 4 == 0 && kHistoryFlushInterval % 4 == 0, "whole vector steps");
  // The samples before this one are scaled, in each array once.
  uint32_t scaledTo = 0;
  const std::size_t scaledChannels = DistinctChannels(channels, 4 * kQuads);

  for (uint32_t start = 0; start < run.sampleCount; start += kHistoryFlushInterval) {
    const uint32_t end = std::min(run.sampleCount, start + kHistoryFlushInterval);
    uint32_t n = start;
    for (; n + 4 <= end; n += 4) {
      // Four samples of four channels: transpose to one register per sample, and back.
      __m128 s[kQuads][4];
      __m256d sum[kQuads][4];
#pragma GCC unroll 4
      for (int q = 0; q < kQuads; ++q) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) s[q][j] = _mm_loadu_ps(channels[4 * q + j] + n);
        _MM_TRANSPOSE4_PS(s[q][0], s[q][1], s[q][2], s[q][3]);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) sum[q][i] = feedForward(q, _mm256_cvtps_pd(s[q][i]));
      }
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 4
        for (int q = 0; q < kQuads; ++q) s[q][i] = feedBack(q, sum[q][i]);
      }
#pragma GCC unroll 4
      for (int q = 0; q < kQuads; ++q) {
        _MM_TRANSPOSE4_PS(s[q][0], s[q][1], s[q][2], s[q][3]);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) _mm_storeu_ps(channels[4 * q + j] + n, s[q][j]);
      }
      if (kScaled && n >= kGainLag) {
        for (std::size_t c = 0; c < scaledChannels; ++c) {
          ScaleFour(channels[c] + n - kGainLag, gain);
        }
        scaledTo = n + 4 - kGainLag;
      }
    }
    for (; n < end; ++n) {
#pragma GCC unroll 4
      for (int q = 0; q < kQuads; ++q) {
        float* const* c = channels + 4 * q;
        const __m256d x0 = _mm256_cvtps_pd(_mm_set_ps(c[3][n], c[2][n], c[1][n], c[0][n]));
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, feedBack(q, feedForward(q, x0)));
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) c[j][n] = lanes[j];
      }
    }
    // SettleHistory, lane by lane.
    const __m256d zero = _mm256_setzero_pd(), sign = _mm256_set1_pd(-0.0);
    const __m256d limit = _mm256_set1_pd(kSettledHistoryLimit);
#pragma GCC unroll 4
    for (int q = 0; q < kQuads; ++q) {
      const __m256d silent = _mm256_and_pd(_mm256_cmp_pd(x1[q], zero, _CMP_EQ_OQ),
                                           _mm256_cmp_pd(x2[q], zero, _CMP_EQ_OQ));
      const __m256d small =
          _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, y1[q]), limit, _CMP_LT_OQ),
                        _mm256_cmp_pd(_mm256_andnot_pd(sign, y2[q]), limit, _CMP_LT_OQ));
      const __m256d settled = _mm256_and_pd(silent, small);
      y1[q] = _mm256_andnot_pd(settled, y1[q]);
      y2[q] = _mm256_andnot_pd(settled, y2[q]);
    }
  }

  if (kScaled) {
    for (std::size_t c = 0; c < scaledChannels; ++c) {
      ScaleSamples(channels[c], scaledTo, run.sampleCount, run.gain);
    }
  }
  auto scatter = [](__m256d lanes, double* history, int first) {
    alignas(32) double values[4];
    _mm256_store_pd(values, lanes);
    for (int j = 0; j < 4; ++j) history[4 * (first + j)] = values[j];
  };
  for (int q = 0; q < kQuads; ++q) {
    scatter(x1[q], run.inputHistory, 4 * q);
    scatter(x2[q], run.inputHistory + 1, 4 * q);
    scatter(y1[q], run.outputHistory, 4 * q);
    scatter(y2[q], run.outputHistory + 1, 4 * q);
  }
}

template <int kQuads>
void FilterQuadsOf(const BandRejectRun& run) {
  if (run.scaled) {
    FilterQuads<kQuads, true>(run);
  } else {
    FilterQuads<kQuads, false>(run);
  }
}

const BandRejectKernelSet kAvxKernels{"avx", FilterLoneChannel, kSse2BandRejectKernels.pair,
                                      FilterQuadsOf<1>, FilterQuadsOf<2>};

}  // namespace

const BandRejectKernelSet* AvxBandRejectKernels() { return &kAvxKernels; }
