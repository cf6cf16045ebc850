#pragma once

// The process-wide record of the logged-in member. The login worker fills it while the pollers
// read the token, so every field is read and written under one lock and readers get copies.
// An empty token means that nobody is logged in.

#include <mutex>
#include <string>

namespace korvana {

class Session {
 public:
  static Session& Instance();

  std::string Token() const;
  std::u16string UserId() const;
  std::u16string UserName() const;
  std::u16string DataFolder() const;

  void SetLogin(std::string token, std::u16string userId, std::u16string userName);
  void SetDataFolder(std::u16string folder);

  // Tests run many logins in one process; a real run logs in at most once.
  void ResetForTests();

 private:
  Session() = default;

  mutable std::mutex lock_;
  std::string token_;
  std::u16string userId_;
  std::u16string userName_;
  std::u16string dataFolder_;
};

}  // namespace korvana
