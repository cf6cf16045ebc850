#pragma once

// Logs a demo member of `korvana-service --demo` in through the service and fills the Session,
// as the login window's worker does once its request succeeded.

#include <string>

namespace korvana::test {

inline constexpr char16_t kDemoPassword[] = u"demo1234";

// False when the service refused the login or its answer carried no token.
[[nodiscard]] bool LogInAsDemoMember(const std::string& apiBase, const std::u16string& account);

}  // namespace korvana::test
