// A member's baseband, a value per block, followed through the speech or music beside it: its
// average over a running box, every moment weighted by the inverse of how far the baseband
// stands from that average about it, a few times over, so that a voice's or a note's partial
// passing the member weighs little.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace hum {

// The blocks outside the hum (inside 0) weigh nothing. The average runs over boxes boxes of
// 2 steadyHalf + 1 (two: a triangle; four: a cubic B-spline), passes times, the residue smoothed
// over a triangle of residueHalf; weight receives the weights of the last pass, held their
// average about each block.
std::vector<std::complex<double>> FollowSteadily(const std::vector<std::complex<double>>& near,
                                                 const std::vector<double>& inside,
                                                 int64_t steadyHalf, int64_t residueHalf,
                                                 std::vector<double>& weight,
                                                 std::vector<double>& held, int boxes, int passes);

// The weighted average of near (weights weight) over a running box of 2 half + 1, boxes times,
// fitted as a straight line through each block rather than as a flat mean, so that a hum that
// swells or turns across the span is met where it stands, not where its weighted moments lie.
// total receives the boxes' weights.
void SlopedAverage(const std::vector<std::complex<double>>& near, const std::vector<double>& weight,
                   int64_t half, int boxes, std::vector<std::complex<double>>& average,
                   std::vector<double>& total);

// FollowSteadily, its last average fitted as a line through each block (SlopedAverage) with the
// weights of the residue about the one before.
std::vector<std::complex<double>> FollowAlongSlope(const std::vector<std::complex<double>>& near,
                                                   const std::vector<double>& inside,
                                                   int64_t steadyHalf, int64_t residueHalf,
                                                   std::vector<double>& weight,
                                                   std::vector<double>& held, int boxes,
                                                   int passes);

}  // namespace hum
