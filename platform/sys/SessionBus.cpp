#include "platform/sys/SessionBus.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace sys {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

void KeepSessionBusFromAutolaunch() {
  if (IsSet(getenv("DBUS_SESSION_BUS_ADDRESS"))) return;
  // The bus library finds the session's bus there by itself.
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); IsSet(runtime)) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", error)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace sys
