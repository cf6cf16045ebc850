/*
 * Saves the old value before unsetting the variable. The two-argument constructor delegates to
 * that step first, so its setenv loses nothing.
 */
#include "ScopedEnv.h"

#include <stdlib.h>

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name) {
  setenv(name, value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
  if (const char* old = getenv(name)) {
    hadValue_ = true;
    oldValue_ = old;
  }
  unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    setenv(name_.c_str(), oldValue_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}
