// The circle constants the filters and their measurements share, as doubles.
#pragma once

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
