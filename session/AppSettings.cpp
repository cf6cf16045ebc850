/*
 * Builds the program's settings from korvana.conf, the environment and the command line, and holds
 * the current ones for all threads. One table describes each setting, and both the resolving and
 * the help text walk it. ResolveSettings applies the layers from weakest to strongest onto the
 * defaults and collects problems instead of failing. LoadSettings supplies the real sources,
 * prints the problems and installs the result, which Settings then hands out as copies under a
 * lock.
 */
#include "session/AppSettings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string_view>

#include "net/TextHelpers.h"
#include "platform/settings/Settings.h"

namespace korvana {
namespace {

using Setter = bool (*)(AppSettings&, const std::string&);

// One row ties a setting's names in the three layers to its setter. A setter returns false for an
// unusable value and must then leave the settings unchanged, because Apply relies on the weaker
// layer's value surviving.
struct SettingDefinition {
  const char* option;       // command line: --option=value or --option value
  const char* iniKey;       // korvana.conf
  const char* environment;  // nullptr: no environment variable
  const char* help;
  Setter apply;
};

std::string WithoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Drops trailing slashes, so "host/api//" is stored as "host/api". A value of slashes only, or an
// empty one, is refused and the target keeps what it had.
bool ApplyBaseUrl(std::string& target, const std::string& value) {
  std::string url = WithoutTrailingSlashes(value);
  if (url.empty()) return false;
  target = std::move(url);
  return true;
}

template <typename Number>
bool ParsePositive(const std::string& value, Number& target) {
  // Parsed into a local first, so a refused value never reaches the target.
  Number parsed{};
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, parsed);
  // The whole text must be one number above zero: "5000" passes, while "5000ms" stops before the
  // end, "0" is not positive, and an empty or too large number sets error.
  if (error != std::errc() || stop != end || parsed <= 0) return false;
  target = parsed;
  return true;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer Setter. The
// two text settings take any value, even an empty one; the others can refuse.
const SettingDefinition kDefinitions[] = {
    {"api-url", "service/api_url", "KORVANA_API_URL", "base address of the service API",
     [](AppSettings& s, const std::string& v) { return ApplyBaseUrl(s.apiBaseUrl, v); }},
    {"update-url", "service/update_url", "KORVANA_UPDATE_URL", "base address of the update server",
     [](AppSettings& s, const std::string& v) { return ApplyBaseUrl(s.updateBaseUrl, v); }},
    {"product-site", "general/product_site", nullptr, "address of the product web site",
     [](AppSettings& s, const std::string& v) {
       s.productSite = Utf8ToWide(v);
       return true;
     }},
    {"support-qq", "general/support_qq", nullptr, "support QQ number on the personal centre page",
     [](AppSettings& s, const std::string& v) {
       s.supportQq = Utf8ToWide(v);
       return true;
     }},
    {"connect-timeout-ms", "http/connect_timeout_ms", nullptr,
     "milliseconds to wait for a connection",
     [](AppSettings& s, const std::string& v) {
       return ParsePositive(v, s.limits.connectTimeoutMs);
     }},
    {"low-speed-bytes", "http/low_speed_bytes_per_second", nullptr,
     "an answer slower than this many bytes per second ...",
     [](AppSettings& s, const std::string& v) {
       return ParsePositive(v, s.limits.lowSpeedBytesPerSecond);
     }},
    {"low-speed-seconds", "http/low_speed_time_seconds", nullptr,
     "... for this many seconds is given up",
     [](AppSettings& s, const std::string& v) {
       return ParsePositive(v, s.limits.lowSpeedTimeSeconds);
     }},
    {"max-answer-bytes", "http/max_answer_bytes", nullptr, "largest answer accepted, in bytes",
     [](AppSettings& s, const std::string& v) {
       return ParsePositive(v, s.limits.maxAnswerBytes);
     }},
};

void Apply(const SettingDefinition& definition, const std::string& value, const char* layer,
           ResolvedSettings& resolved) {
  // An unusable value is noted with its layer and skipped, so one bad entry does not stop the rest
  // from being applied.
  if (!definition.apply(resolved.settings, value)) {
    resolved.problems.push_back(std::string(layer) + ": unusable value for " + definition.option +
                                ": \"" + value + "\"");
  }
}

const SettingDefinition* FindOption(std::string_view name) {
  for (const SettingDefinition& definition : kDefinitions) {
    if (name == definition.option) return &definition;
  }
  return nullptr;
}

void ApplyArguments(const std::vector<std::string>& arguments, ResolvedSettings& resolved) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) continue;
    argument.remove_prefix(2);
    std::size_t equals = argument.find('=');
    // Without an equals sign the position is npos and substr takes the whole rest as the name.
    const SettingDefinition* definition = FindOption(argument.substr(0, equals));
    // Unknown options are passed over without a problem; a separate value after one is then
    // skipped for lacking the dashes.
    if (definition == nullptr) continue;
    if (equals != std::string_view::npos) {
      // Split at the first equals sign only, so "--product-site=a=b" gives the value "a=b".
      Apply(*definition, std::string(argument.substr(equals + 1)), "command line", resolved);
    } else if (i + 1 < arguments.size()) {
      // Advancing i consumes the value, so the loop does not read it again as an option: with the
      // name at 0 and the value at 1, it goes on at 2.
      Apply(*definition, arguments[++i], "command line", resolved);
    } else {
      resolved.problems.push_back(std::string("command line: --") + definition->option +
                                  " needs a value");
    }
  }
}

// Guards CurrentSettings. Both are function statics, built on first use, so they work even when
// called before main.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

AppSettings& CurrentSettings() {
  static AppSettings settings;
  return settings;
}

}  // namespace

// Later layers overwrite earlier ones: with api_url "a" in korvana.conf, "b" in the environment
// and "c" as an argument, the result is "c". Were the argument "/", it would be refused and "b"
// would stay.
ResolvedSettings ResolveSettings(const SettingsSources& sources) {
  ResolvedSettings resolved;
  for (const SettingDefinition& definition : kDefinitions) {
    // A source may be left unset; calling an empty std::function would throw.
    if (!sources.ini) break;
    if (auto value = sources.ini(definition.iniKey)) {
      Apply(definition, *value, "korvana.conf", resolved);
    }
  }
  for (const SettingDefinition& definition : kDefinitions) {
    if (!sources.environment || definition.environment == nullptr) continue;
    if (auto value = sources.environment(definition.environment)) {
      Apply(definition, *value, definition.environment, resolved);
    }
  }
  ApplyArguments(sources.arguments, resolved);
  return resolved;
}

// Returns a copy made under the lock, so a caller keeps a consistent set even if ReplaceSettings
// runs meanwhile, but does not see later changes.
AppSettings Settings() {
  std::lock_guard guard(SettingsLock());
  return CurrentSettings();
}

void ReplaceSettings(AppSettings settings) {
  std::lock_guard guard(SettingsLock());
  CurrentSettings() = std::move(settings);
}

void LoadSettings(int argc, char** argv) {
  SettingsSources sources;
  sys::Settings ini;
  // Captures ini by reference, which holds because sources is used only within this function.
  sources.ini = [&ini](const std::string& key) -> std::optional<std::string> {
    if (!ini.Contains(key)) return std::nullopt;
    return WideToUtf8(ini.String(key, u""));
  };
  sources.environment = [](const std::string& variable) -> std::optional<std::string> {
    const char* value = std::getenv(variable.c_str());
    // A variable set to nothing counts as unset, so it does not override korvana.conf.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  for (int i = 1; i < argc; ++i) sources.arguments.emplace_back(argv[i]);

  ResolvedSettings resolved = ResolveSettings(sources);
  for (const std::string& problem : resolved.problems) {
    std::fprintf(stderr, "korvana: %s\n", problem.c_str());
  }
  // The limits have to be read before the next line moves the settings away.
  SetHttpLimits(resolved.settings.limits);
  ReplaceSettings(std::move(resolved.settings));
}

// Written from the table, so a new row there shows up here by itself.
std::string SettingsHelp() {
  std::ostringstream text;
  text << "Usage: korvana [options]\n\n"
          "Settings (command line over environment over korvana.conf):\n";
  for (const SettingDefinition& definition : kDefinitions) {
    text << "  --" << definition.option << "=VALUE\n      " << definition.help
         << "\n      korvana.conf: " << definition.iniKey;
    if (definition.environment != nullptr) text << ", environment: " << definition.environment;
    text << "\n";
  }
  text << "\nkorvana.conf lives in $XDG_CONFIG_HOME/korvana (usually ~/.config/korvana).\n";
  return text.str();
}

}  // namespace korvana
