// The audio page's level meter as plain functions: the level of a measured power and the number
// of bars it lights.
#pragma once

#include <optional>

// The meter's level, 0 to 1, for the microphone's average power in dB: below -50 dB nothing,
// from 0 dB up everything, between them a curve that starts at 0 at -50 dB. Without a
// measurement (no recorder) the level is 0, so a missing microphone never reads as loud.
float audioLevel(std::optional<float> powerDb);

// How many of `barCount` bars are lit at `level`: bar i is lit when level × 100 > i.
int litBarCount(float level, int barCount);
