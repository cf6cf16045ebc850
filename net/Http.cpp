/*
 * Forwards GET and POST calls to a function table taken from a module loaded on first use, handing
 * each call its own copy of the process-wide limits. The mutex covers only the copying, so no
 * transfer runs while holding it, and a changed limit reaches only calls that have yet to take
 * their copy.
 */
#include "net/Http.h"

#include <cstdio>
#include <mutex>

#include "net/HttpModule.h"

namespace korvana {
namespace {

std::mutex limitsMutex;
HttpLimits currentLimits;

// Loaded by whichever thread asks first; the others wait for that load (the static's guard).
const HttpModule* Module() {
  // A failed load is kept as null too, so later calls return 0 without trying again.
  static const HttpModule* const module = [] {
    HttpModuleLoad load = LoadHttpModule(HttpModuleCandidates());
    if (load.module == nullptr) {
      std::fprintf(stderr,
                   "korvana: the HTTP module could not be loaded, no request can be made: %s\n",
                   load.error.c_str());
    }
    return load.module;
  }();
  return module;
}

}  // namespace

void SetHttpLimits(const HttpLimits& limits) {
  std::lock_guard lock(limitsMutex);
  currentLimits = limits;
}

HttpLimits GetHttpLimits() {
  std::lock_guard lock(limitsMutex);
  return currentLimits;
}

void HttpGlobalInit() { Module(); }

int HttpGet(const std::string& url, std::string& answer) {
  const HttpModule* module = Module();
  if (module == nullptr) {
    answer.clear();
    return 0;
  }
  return module->get(url, GetHttpLimits(), answer);
}

int HttpPost(const std::string& url, const std::string& body) {
  const HttpModule* module = Module();
  return module != nullptr ? module->post(url, GetHttpLimits(), body) : 0;
}

}  // namespace korvana
