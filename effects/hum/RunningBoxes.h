// Running averages over a series of blocks: a box of 2 half + 1 blocks run once, twice (a
// triangle) or four times (a cubic B-spline, whose side lobes let little of a neighbouring
// frequency through), the ends taken as if zeros lay beyond.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hum {

// A running box of 2 half + 1 over in, boxes times (at the ends, as if zeros lay beyond): twice a
// triangle, four times a cubic B-spline. Each pass but the last writes out, from which the next
// starts again (in is its scratch); the last hands each value, as it is finished, to
// done(i, value).
template <typename T, typename Done>
void BoxesOf(std::vector<T>& in, std::vector<T>& out, int64_t half, int boxes, Done done) {
  const std::size_t count = in.size();
  out.resize(count);
  const auto reach = static_cast<std::size_t>(half);
  const double share = 1.0 / static_cast<double>(2 * half + 1);
  // The sum gains the value half on while it lies within (before gain), and loses the one
  // half + 1 before from lose on: in one step where it does both, the running sum's only
  // dependence from block to block.
  const std::size_t gain = count > reach ? count - reach : 0;
  const std::size_t lose = std::min(count, reach + 1);
  const auto run = [&](auto emit) {
    const T* values = in.data();
    T sum{};
    for (std::size_t i = 0; i < std::min(reach, count); ++i) sum += values[i];
    std::size_t i = 0;
    for (; i < std::min(gain, lose); ++i) {
      sum += values[i + reach];
      emit(i, sum * share);
    }
    for (; i < lose; ++i) emit(i, sum * share);
    for (; i < gain; ++i) {
      sum += values[i + reach] - values[i - reach - 1];
      emit(i, sum * share);
    }
    for (; i < count; ++i) {
      sum -= values[i - reach - 1];
      emit(i, sum * share);
    }
  };
  for (int pass = 0; pass + 1 < boxes; ++pass) {
    if (pass > 0) in = out;
    run([&](std::size_t i, const T& value) { out[i] = value; });
  }
  if (boxes > 1) in = out;
  if (boxes > 0) run(done);
}

// values averaged over a running box of 2 half + 1, boxes times.
template <typename T>
void Boxes(std::vector<T>& values, int64_t half, int boxes, std::vector<T>& scratch) {
  scratch = values;
  BoxesOf(scratch, values, half, boxes, [&](std::size_t i, const T& value) { values[i] = value; });
}

// BoxesOf over a baseband and the weights' totals alike, in one loop; done(i, value, total).
template <typename Done>
void BoxesOf(std::vector<std::complex<double>>& in, std::vector<std::complex<double>>& out,
             std::vector<double>& totalIn, std::vector<double>& totalOut, int64_t half, int boxes,
             Done done) {
  const std::size_t count = std::min(in.size(), totalIn.size());
  out.resize(count);
  totalOut.resize(count);
  const auto reach = static_cast<std::size_t>(half);
  const double share = 1.0 / static_cast<double>(2 * half + 1);
  const std::size_t gain = count > reach ? count - reach : 0;
  const std::size_t lose = std::min(count, reach + 1);
  const auto run = [&](auto emit) {
    const std::complex<double>* values = in.data();
    const double* totals = totalIn.data();
    std::complex<double> sum{};
    double total = 0.0;
    for (std::size_t i = 0; i < std::min(reach, count); ++i) {
      sum += values[i];
      total += totals[i];
    }
    std::size_t i = 0;
    for (; i < std::min(gain, lose); ++i) {
      sum += values[i + reach];
      total += totals[i + reach];
      emit(i, sum * share, total * share);
    }
    for (; i < lose; ++i) emit(i, sum * share, total * share);
    for (; i < gain; ++i) {
      sum += values[i + reach] - values[i - reach - 1];
      total += totals[i + reach] - totals[i - reach - 1];
      emit(i, sum * share, total * share);
    }
    for (; i < count; ++i) {
      sum -= values[i - reach - 1];
      total -= totals[i - reach - 1];
      emit(i, sum * share, total * share);
    }
  };
  for (int pass = 0; pass + 1 < boxes; ++pass) {
    if (pass > 0) {
      in = out;
      totalIn = totalOut;
    }
    run([&](std::size_t i, const std::complex<double>& value, double total) {
      out[i] = value;
      totalOut[i] = total;
    });
  }
  if (boxes > 1) {
    in = out;
    totalIn = totalOut;
  }
  if (boxes > 0) run(done);
}

template <typename T>
void Triangle(std::vector<T>& values, int64_t half, std::vector<T>& scratch) {
  Boxes(values, half, 2, scratch);
}

}  // namespace hum
