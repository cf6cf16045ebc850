#pragma once

#include <cstddef>

namespace korvana {

// Bounds that make every transfer end even when the server never answers or answers too much.
struct HttpLimits {
  long connectTimeoutMs = 10000;
  long lowSpeedBytesPerSecond = 1;
  long lowSpeedTimeSeconds = 30;
  std::size_t maxAnswerBytes = 64u << 20;
};

}  // namespace korvana
