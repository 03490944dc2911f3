#include "effects/kernels/BandRejectKernels.h"

#include <algorithm>

#include "effects/kernels/KernelSets.h"
#include "effects/kernels/Processor.h"

namespace {

// The straightforward loop with the gain applied kGainLag samples behind the filter.
void FilterEachChannelWithGainBehind(const BandRejectRun& run) {
  const BandRejectCoefficients k = run.k;
  for (std::size_t c = 0; c < run.channelCount; ++c) {
    float* samples = run.channels[c];
    BandRejectHistory h = BandRejectHistory::Load(run.inputHistory, run.outputHistory, c);
    for (uint32_t start = 0; start < run.sampleCount; start += kHistoryFlushInterval) {
      const uint32_t end = std::min(run.sampleCount, start + kHistoryFlushInterval);
      for (uint32_t n = start; n < end; ++n) {
        samples[n] = static_cast<float>(h.Step(k, samples[n]));
        if (n >= kGainLag) {
          samples[n - kGainLag] = Scaled(samples[n - kGainLag], run.gain);
        }
      }
      h.Settle();
    }
    const uint32_t left = std::min(run.sampleCount, kGainLag);
    ScaleSamples(samples, run.sampleCount - left, run.sampleCount, run.gain);
    h.Store(run.inputHistory, run.outputHistory, c);
  }
}

const BandRejectKernelSet kReferenceKernels{"reference", nullptr, nullptr, nullptr, nullptr};

// The part of `run` from channel `first` on, `count` channels wide.
BandRejectRun Group(const BandRejectRun& run, std::size_t first, std::size_t count) {
  BandRejectRun group = run;
  group.channels = run.channels + first;
  group.channelCount = count;
  group.inputHistory = run.inputHistory + 4 * first;
  group.outputHistory = run.outputHistory + 4 * first;
  return group;
}

// Runs a group narrower than the kernel: the spare lanes filter copies of the group's last
// channel, with copies of its history, so they compute that channel's results again and store
// the same values to the same place (a gain applied behind the filter scales each array once:
// DistinctChannels); their history goes to scratch arrays.
void RunPadded(BandRejectKernel kernel, std::size_t lanes, const BandRejectRun& group) {
  float* channels[8];
  double inputHistory[4 * 8];
  double outputHistory[4 * 8];
  for (std::size_t j = 0; j < lanes; ++j) {
    const std::size_t source = std::min(j, group.channelCount - 1);
    channels[j] = group.channels[source];
    for (std::size_t h = 0; h < 2; ++h) {
      inputHistory[4 * j + h] = group.inputHistory[4 * source + h];
      outputHistory[4 * j + h] = group.outputHistory[4 * source + h];
    }
  }
  BandRejectRun padded = group;
  padded.channels = channels;
  padded.channelCount = lanes;
  padded.inputHistory = inputHistory;
  padded.outputHistory = outputHistory;
  kernel(padded);
  for (std::size_t j = 0; j < group.channelCount; ++j) {
    for (std::size_t h = 0; h < 2; ++h) {
      group.inputHistory[4 * j + h] = inputHistory[4 * j + h];
      group.outputHistory[4 * j + h] = outputHistory[4 * j + h];
    }
  }
}

}  // namespace

void FilterLoneChannel(const BandRejectRun& run) {
  if (run.scaled) {
    FilterEachChannelWithGainBehind(run);
  } else {
    FilterChannelsReference(run);
  }
}

std::size_t BandRejectKernelSetCount() { return AvxBandRejectKernels() != nullptr ? 3 : 2; }

const BandRejectKernelSet& BandRejectKernelSetAt(std::size_t index) {
  if (index == 0) return kReferenceKernels;
  if (index == 1) return kSse2BandRejectKernels;
  return *AvxBandRejectKernels();
}

const BandRejectKernelSet& SelectedBandRejectKernels() {
  // The build's baseline includes SSE2.
  const BandRejectKernelSet* avx = AvxBandRejectKernels();
  return avx != nullptr && ProcessorRunsAvx() ? *avx : kSse2BandRejectKernels;
}

bool ChannelsOverlap(float* const* channels, std::size_t channelCount, uint32_t sampleCount) {
  if (sampleCount == 0) return false;
  for (std::size_t i = 0; i < channelCount; ++i) {
    for (std::size_t j = i + 1; j < channelCount; ++j) {
      // Compared as addresses: the arrays belong to the host and need not be related.
      const auto a = reinterpret_cast<std::uintptr_t>(channels[i]);
      const auto b = reinterpret_cast<std::uintptr_t>(channels[j]);
      const std::uintptr_t bytes = std::uintptr_t{sampleCount} * sizeof(float);
      if (a < b + bytes && b < a + bytes) return true;
    }
  }
  return false;
}

void RunBandRejectKernels(const BandRejectKernelSet& set, const BandRejectRun& run) {
  struct Width {
    std::size_t lanes;
    BandRejectKernel kernel;
  };
  // Narrowest first; a lone channel has a kernel of its own.
  Width widths[3];
  std::size_t widthCount = 0;
  for (const Width width : {Width{2, set.pair}, Width{4, set.quad}, Width{8, set.octet}}) {
    if (width.kernel != nullptr) widths[widthCount++] = width;
  }

  std::size_t first = 0;
  while (first < run.channelCount) {
    const std::size_t left = run.channelCount - first;
    // The narrowest kernel that takes every channel left, else the widest.
    const Width* chosen = nullptr;
    if (left > 1) {
      for (std::size_t w = 0; w < widthCount && chosen == nullptr; ++w) {
        if (widths[w].lanes >= left || w + 1 == widthCount) chosen = &widths[w];
      }
    }
    const std::size_t count = chosen == nullptr ? 1 : std::min(left, chosen->lanes);
    const BandRejectRun group = Group(run, first, count);
    if (chosen == nullptr) {
      (set.single != nullptr ? set.single : FilterChannelsReference)(group);
    } else if (ChannelsOverlap(group.channels, count, group.sampleCount)) {
      FilterChannelsReference(group);
    } else if (count == chosen->lanes) {
      chosen->kernel(group);
    } else {
      RunPadded(*chosen->kernel, chosen->lanes, group);
    }
    first += count;
  }
}
