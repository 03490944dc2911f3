/*
 * Moves centre frequency and bandwidth geometrically: Start stores ratios and a sample countdown,
 * and Advance raises the ratios to the fraction covered.
 */
#include "formats/common/TuningGlide.h"

#include <algorithm>
#include <cmath>

void CTuningGlide::Start(const FractionalChainSettings& from, const FractionalChainSettings& to,
                         uint32_t length) {
  fromCenter_ = from.cutOffFreq;
  fromWidth_ = from.bandWidth;
  centerRatio_ = to.cutOffFreq / from.cutOffFreq;
  widthRatio_ = to.bandWidth / from.bandWidth;
  to_ = to;
  length_ = std::max<uint32_t>(length, 1);
  left_ = length_;
}

FractionalChainSettings CTuningGlide::Advance(uint32_t frames, double gain) {
  left_ -= std::min(frames, left_);
  // The target is returned as stored, because start times ratio can round off it.
  if (left_ == 0) return FractionalChainSettings{gain, to_.cutOffFreq, to_.bandWidth};
  // Halfway from 1000 to 4000 Hz, t is 0.5 and the factor 4^0.5, giving 2000 Hz.
  const double t = 1.0 - static_cast<double>(left_) / length_;
  return FractionalChainSettings{gain, fromCenter_ * std::pow(centerRatio_, t),
                                 fromWidth_ * std::pow(widthRatio_, t)};
}
