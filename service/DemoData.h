#pragma once

// The demo marketplace that --demo puts into a new database: members who can log in, tasks
// with Chinese requirement texts and several prices, one publisher who does not take chat, and
// a few task items.

#include <ctime>
#include <string>

#include "service/api/PasswordHasher.h"
#include "service/store/Store.h"

namespace korvana::service {

class DemoData {
 public:
  static constexpr const char* kPassword = "demo1234";

  // Fills the database when it has no members yet; true when it did. Of several processes
  // filling one database at once, one does.
  static bool FillIfEmpty(StoreConnection& store, const PasswordHasher& hasher, std::time_t now);

  // The demo members and their password, for --help.
  static std::string Description();
};

}  // namespace korvana::service
