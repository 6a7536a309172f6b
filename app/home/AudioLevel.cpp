// The level curve: the amplitude above the -50 dB floor, rescaled to 0..1, under a square root
// so that quiet sound still moves the meter.
#include "app/home/AudioLevel.h"

#include <algorithm>
#include <cmath>

float audioLevel(std::optional<float> powerDb) {
    if (!powerDb) return 0;
    const float power = *powerDb;
    if (power < -50) return 0;
    if (power >= 0) return 1;
    static const double kFloor = std::pow(10.0, -2.5); // -50 dB as an amplitude: the curve's zero
    static const double kScale = 1.0 / (1.0 - kFloor);
    // At exactly -50 dB rounding can take the difference just below 0.
    const double above = std::max(0.0, (std::pow(10.0, power / 20.0) - kFloor) * kScale);
    return float(std::sqrt(above));
}

int litBarCount(float level, int barCount) {
    int lit = 0;
    while (lit < barCount && level * 100 > float(lit)) ++lit;
    return lit;
}
