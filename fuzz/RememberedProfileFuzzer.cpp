// The remembered profile: any file bytes read without harm, and any login the window can
// remember comes back from the bytes written for it.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "account/RememberedProfile.h"
#include "fuzz/FuzzCheck.h"

namespace {

using korvana::RememberedLogin;
using korvana::RememberedProfile;
using korvana::fuzz::Check;
using korvana::fuzz::Fail;

std::filesystem::path& ScratchFolder() {
  static std::filesystem::path folder;
  return folder;
}

void CheckRead(std::string_view bytes) {
  try {
    const RememberedLogin login = RememberedProfile::FromFileBytes(bytes);
    Check(login.account.find(u'\n') == std::u16string::npos, "the account is one line");
  } catch (const std::exception&) {
    Fail("reading a profile never throws");
  }
}

// What the login window can hand over: an account of one line (the file's first line) that
// does not begin with a byte-order mark, which the reader takes for the file's own; any password.
RememberedLogin LoginFrom(FuzzedDataProvider& input) {
  RememberedLogin login;
  const std::size_t accountUnits = input.ConsumeIntegralInRange<std::size_t>(0, 24);
  for (std::size_t i = 0; i < accountUnits && input.remaining_bytes() >= 2; ++i) {
    const auto unit = static_cast<char16_t>(input.ConsumeIntegral<std::uint16_t>());
    if (unit == u'\n' || (login.account.empty() && unit == u'\uFEFF')) continue;
    login.account += unit;
  }
  while (input.remaining_bytes() >= 2) {
    login.password += static_cast<char16_t>(input.ConsumeIntegral<std::uint16_t>());
  }
  return login;
}

void CheckRoundTrip(FuzzedDataProvider& input) {
  const RememberedLogin login = LoginFrom(input);
  const std::optional<std::string> bytes = RememberedProfile::ToFileBytes(login);
  Check(bytes.has_value(), "a password can be protected");
  const RememberedLogin read = RememberedProfile::FromFileBytes(*bytes);
  Check(read.account == login.account, "the account comes back as written");
  Check(read.password == login.password, "the password comes back as written");
}

}  // namespace

// The protection key lives in a scratch folder, never in the user's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/korvana-fuzz-profile-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("a scratch folder can be made");
  ScratchFolder() = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
  });
  setenv("XDG_CONFIG_HOME", ScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckRead(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  CheckRoundTrip(input);
  return 0;
}
