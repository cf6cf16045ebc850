#pragma once

// Where the service lives and how long the client waits for it. Read once at start-up from the
// INI file, overridden by the environment and then by the command line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/Http.h"

namespace korvana {

struct AppSettings {
  std::string apiBaseUrl = "http://127.0.0.1:9501";
  std::string updateBaseUrl = "http://127.0.0.1:9500";
  std::u16string productSite = u"http://www.korvana.example.com";
  std::u16string supportQq = u"800012345";
  HttpLimits limits;
};

// A copy of the settings in force, taken under the lock that ReplaceSettings writes under: any
// thread may ask, also while a test puts other settings in place.
AppSettings Settings();

// INI (sys::Settings) < environment (KORVANA_API_URL, KORVANA_UPDATE_URL) < command line. Also
// hands the time limits to the HTTP layer. Options that are not settings are left alone.
void LoadSettings(int argc, char** argv);

// Puts `settings` in force for every later Settings() call (start-up does it once; tests
// between their cases). Does not touch the HTTP layer's limits.
void ReplaceSettings(AppSettings settings);

// What `korvana --help` prints: every option with its INI key and environment variable.
std::string SettingsHelp();

// The layers, separated from the process so that their order can be tested.
struct SettingsSources {
  std::function<std::optional<std::string>(const std::string& iniKey)> ini;
  std::function<std::optional<std::string>(const std::string& variable)> environment;
  std::vector<std::string> arguments;  // without the program name
};

struct ResolvedSettings {
  AppSettings settings;
  std::vector<std::string> problems;  // unreadable values, kept at their previous layer
};

ResolvedSettings ResolveSettings(const SettingsSources& sources);

}  // namespace korvana
