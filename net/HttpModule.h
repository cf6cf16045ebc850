#pragma once

// The client's HTTP transfers live in a module of their own, libkorvana-http.so, which links
// libcurl. libcurl brings some twenty-five libraries of its own (TLS, Kerberos, LDAP, ...), and
// loading and relocating them is a large part of a start-up; in a module they are loaded off the
// user-interface thread (the client starts the load on a thread of its own in main; otherwise
// the first request loads it), while that thread connects to the display and paints.
//
// This header is what the module and the client agree on. The Updater replaces only the main
// program, so an older module may meet a newer client: whatever changes here (this table, the
// functions' meaning, HttpLimits) takes a new entry name, and a module without the client's entry
// is refused as one of another version.

#include <filesystem>
#include <string>
#include <vector>

#include "net/HttpLimits.h"

namespace korvana {

// The module's functions; the meaning of their arguments and results is that of HttpGet and
// HttpPost (net/Http.h), with the limits handed in.
struct HttpModule {
  int (*get)(const std::string& url, const HttpLimits& limits, std::string& answer);
  int (*post)(const std::string& url, const HttpLimits& limits, const std::string& body);
};

// The module exports this function (extern "C"): it initialises libcurl on its first call and
// returns the table.
inline constexpr const char* kHttpModuleEntry = "korvana_http_module_1";
using HttpModuleEntry = const HttpModule* (*)();

// The result of a load: the table, or nothing and why.
struct HttpModuleLoad {
  const HttpModule* module = nullptr;
  std::string error;
};

// Loads the first of `candidates` that loads and has the entry, and calls the entry. Each
// failure's reason goes into the error, by path, in the order tried.
HttpModuleLoad LoadHttpModule(const std::vector<std::filesystem::path>& candidates);

// Where the module is looked for: beside the running program's folder where it was installed
// (bin/../lib/.../korvana), then, for a program of the build tree only, where this build put it.
std::vector<std::filesystem::path> HttpModuleCandidates();
// The same for a program in `programFolder`.
std::vector<std::filesystem::path> HttpModuleCandidates(const std::filesystem::path& programFolder);

}  // namespace korvana
