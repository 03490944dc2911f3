// The frequency response of effect chains run one after another, computed from the filters'
// coefficients rather than measured: each chain is opened as a stream at the sample rate
// would open it (the bandwidth limited, the centre's bypass), and the levels of all of them
// are multiplied, the gains included.
#pragma once

#include <vector>

#include "effects/EffectChain.h"

struct ExactLevel {
  double frequency;  // Hz
  double levelDb;    // 20 log10 of the gain there; very low (not -infinity) at a notch's zero
};

// The filter's gain at hz as its coefficients give it for its sample rate: the magnitude of its
// transfer function on the unit circle; 1 where it bypasses.
double MagnitudeAt(const CBandRejectFilter& filter, double hz);

// The level at each frequency given.
std::vector<ExactLevel> ExactLevels(const std::vector<FractionalChainSettings>& chains,
                                    int sampleRate, const std::vector<double>& frequencies);

// The frequencies to show a response at: points logarithmically spaced from 20 Hz to 20 kHz
// (or half the sample rate, if lower), both ends included, and the chains' centre frequencies
// among them, in increasing order.
std::vector<double> ResponseFrequencies(const std::vector<FractionalChainSettings>& chains,
                                        int sampleRate, int points);
