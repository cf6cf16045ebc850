/*
 * Checks what KeepSessionBusFromAutolaunch leaves in DBUS_SESSION_BUS_ADDRESS for sessions with
 * and without a bus. Each case prepares the address and the runtime folder through ScopedEnv,
 * makes the call, then reads the variable back. The environment belongs to the whole process, so
 * both variables are put back when the test body ends.
 */
#include "platform/sys/SessionBus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "ScopedEnv.h"
#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

struct BusCase {
  const char* name;
  std::optional<std::string> address;  // DBUS_SESSION_BUS_ADDRESS before; nullopt: unset
  enum { kNoRuntimeDir, kRuntimeDirWithoutBus, kRuntimeDirWithBus } runtime;
  std::optional<std::string> expected;  // DBUS_SESSION_BUS_ADDRESS after
};

// GoogleTest finds this by argument type and prints the case name in failures.
void PrintTo(const BusCase& c, std::ostream* out) { *out << c.name; }

class SessionBus : public ::testing::TestWithParam<BusCase> {};

// Only a session without a bus is told so; a bus the session has is never hidden.
TEST_P(SessionBus, AutolaunchIsRefusedOnlyWhereTheSessionHasNoBus) {
  const BusCase& c = GetParam();
  TempFolder runtime;
  // Opening the stream is enough to create the entry named bus; it is a plain empty file and
  // nothing listens on it.
  if (c.runtime == BusCase::kRuntimeDirWithBus) std::ofstream(runtime.Path() / "bus") << "";
  // ScopedEnv cannot be copied, so the chosen branch builds the object in place and the old value
  // is restored once.
  ScopedEnv address = c.address ? ScopedEnv("DBUS_SESSION_BUS_ADDRESS", *c.address)
                                : ScopedEnv("DBUS_SESSION_BUS_ADDRESS");
  ScopedEnv runtimeDir = c.runtime == BusCase::kNoRuntimeDir
                             ? ScopedEnv("XDG_RUNTIME_DIR")
                             : ScopedEnv("XDG_RUNTIME_DIR", runtime.Path().string());

  sys::KeepSessionBusFromAutolaunch();

  const char* after = getenv("DBUS_SESSION_BUS_ADDRESS");
  // A null pointer becomes nullopt, which keeps an unset variable apart from one that is set but
  // empty.
  EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionBus,
    ::testing::Values(BusCase{"address_set", "unix:path=/run/user/1000/bus", BusCase::kNoRuntimeDir,
                              "unix:path=/run/user/1000/bus"},
                      BusCase{"bus_in_runtime_dir", std::nullopt, BusCase::kRuntimeDirWithBus,
                              std::nullopt},
                      BusCase{"runtime_dir_without_bus", std::nullopt,
                              BusCase::kRuntimeDirWithoutBus, "disabled:"},
                      BusCase{"no_runtime_dir", std::nullopt, BusCase::kNoRuntimeDir, "disabled:"},
                      BusCase{"empty_address", "", BusCase::kNoRuntimeDir, "disabled:"}),
    [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

}  // namespace
