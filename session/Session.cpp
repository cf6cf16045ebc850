/*
 * Holds one login and one data folder for the whole process; the lock is released as each call
 * returns.
 */
#include "session/Session.h"

#include <utility>

namespace korvana {

Session& Session::Instance() {
  // Constructed on the first call; threads arriving meanwhile wait for it.
  static Session session;
  return session;
}

std::string Session::Token() const {
  std::lock_guard guard(lock_);
  return token_;
}

std::u16string Session::UserId() const {
  std::lock_guard guard(lock_);
  return userId_;
}

std::u16string Session::UserName() const {
  std::lock_guard guard(lock_);
  return userName_;
}

std::u16string Session::DataFolder() const {
  std::lock_guard guard(lock_);
  return dataFolder_;
}

// The three change together, yet two getter calls lock separately and can straddle a login.
void Session::SetLogin(std::string token, std::u16string userId, std::u16string userName) {
  std::lock_guard guard(lock_);
  token_ = std::move(token);
  userId_ = std::move(userId);
  userName_ = std::move(userName);
}

void Session::SetDataFolder(std::u16string folder) {
  std::lock_guard guard(lock_);
  dataFolder_ = std::move(folder);
}

// Leaves dataFolder_ as it was; only SetDataFolder changes it.
void Session::ResetForTests() {
  std::lock_guard guard(lock_);
  token_.clear();
  userId_.clear();
  userName_.clear();
}

}  // namespace korvana
