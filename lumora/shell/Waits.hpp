#pragma once
// Waits whose length comes from scene data, clips or arguments.
#include <cmath>

namespace shell {

// A length that is not a number has no place among the due times of the other waits: it
// ends at the next frame, as a wait of 0 does. Infinite and negative lengths keep their meaning.
inline double waitLength(double seconds) { return std::isnan(seconds) ? 0.0 : seconds; }

}  // namespace shell
