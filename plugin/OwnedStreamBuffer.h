// A StreamBuffer record whose sample arrays belong to it (a host's buffers own theirs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bandreject/records.h"

class COwnedStreamBuffer {
 public:
  // An empty record: no channels, no samples.
  COwnedStreamBuffer();
  COwnedStreamBuffer(const COwnedStreamBuffer&) = delete;
  COwnedStreamBuffer& operator=(const COwnedStreamBuffer&) = delete;

  // Gives the record channels arrays of samples zeroed floats each, in place of any it had.
  void Allocate(int32_t channels, int32_t samples);
  // Frees the sample arrays and the array of channel pointers; the record is empty again.
  void Release();

  float* Channel(std::size_t index) { return pointers[index]; }

  // Passed by value along an effect chain; points into this object's storage.
  StreamBuffer record;

 private:
  std::vector<std::vector<float>> samples;
  std::vector<float*> pointers;
};
