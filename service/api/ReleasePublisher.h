#pragma once

// Publishes a release folder, as korvana-sign release writes it (version.xml, files/main.exe),
// into the database every node serves its releases from. Both files are checked first
// (ReleaseCheck) and go in together, in one transaction, as the new current release; the one
// before stays for a while, older ones are deleted. Only a newer version than the current one
// is published: the Updater installs nothing else, so an older one would leave every client
// that already updated asking for an update it refuses. The same release again changes nothing.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "service/store/Store.h"

namespace korvana::service {

class ReleasePublisher {
 public:
  struct Outcome {
    enum class Kind { Published, AlreadyCurrent, Refused };
    Kind kind = Kind::Refused;
    std::int64_t sequence = 0;  // the current release's, unless refused
    std::string message;        // one line for the operator
  };

  // Throws StoreError when the database fails.
  static Outcome Publish(StoreConnection& store, const std::filesystem::path& folder,
                         std::time_t now);
};

}  // namespace korvana::service
