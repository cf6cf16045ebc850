// Stands in for korvana-updater in the version check tests: records that it was started by
// appending $KORVANA_STAND_IN_TAG to the file $KORVANA_STAND_IN_MARKER, then ends.

#include <cstdlib>
#include <fstream>

int main() {
  const char* marker = std::getenv("KORVANA_STAND_IN_MARKER");
  const char* tag = std::getenv("KORVANA_STAND_IN_TAG");
  if (marker == nullptr) return 1;
  std::ofstream(marker, std::ios::app) << (tag != nullptr ? tag : "started") << "\n";
  return 0;
}
