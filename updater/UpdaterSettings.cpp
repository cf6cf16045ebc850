/*
 * Builds the Updater's settings in layers: the defaults of the build, then the settings file, then
 * the environment, so a later layer wins. The resolving step sees its sources only as lookup
 * functions that return nothing for an absent value, which lets it run without a real file or
 * environment. Small helpers decide value by value whether a text may replace what is already set.
 * The same defaults also feed the help text.
 */
#include "updater/UpdaterSettings.h"

#include <charconv>
#include <cstdlib>

#include "platform/settings/Settings.h"

namespace korvana {
namespace {

constexpr const char* kUpdateUrlKey = "service/update_url";
constexpr const char* kUpdateUrlVariable = "KORVANA_UPDATE_URL";
constexpr const char* kPublicKeyKey = "update/public_key";
constexpr const char* kMaxDownloadKey = "update/max_download_bytes";
constexpr const char* kMaxRateKey = "update/max_bytes_per_second";
constexpr const char* kConnectTimeoutKey = "http/connect_timeout_ms";
constexpr const char* kLowSpeedBytesKey = "http/low_speed_bytes_per_second";
constexpr const char* kLowSpeedTimeKey = "http/low_speed_time_seconds";

// The target's own type sets the accepted range: a number too large for it is an error in
// from_chars and leaves the target alone, as do an empty text and a leading space or plus sign.
template <typename Number>
void ApplyPositive(const std::optional<std::string>& value, Number& target) {
  if (!value) return;
  Number parsed{};
  const char* end = value->data() + value->size();
  auto [stop, error] = std::from_chars(value->data(), end, parsed);
  // The whole text must be the number: "10MB" parses as 10 but stops at the M, so it is refused.
  // Zero is refused too.
  if (error == std::errc() && stop == end && parsed > 0) target = parsed;
}

void ApplyBaseUrl(const std::optional<std::string>& value, std::string& target) {
  if (!value) return;
  std::string url = *value;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!url.empty()) target = url;
}

// Addresses, numbers and hex keys are ASCII; a value with anything else is unusable and leaves
// the default in force.
std::optional<std::string> AsciiOf(const sys::Settings& file, const std::string& key) {
  if (!file.Contains(key)) return std::nullopt;
  std::string bytes;
  for (char16_t c : file.String(key, u"")) {
    // Checked before the cast below, which would otherwise cut a wider character down to an
    // unrelated byte.
    if (c > 0x7F) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

}  // namespace

std::string UpdaterSettings::DownloadUrl() const { return updateBaseUrl + "/files/main.exe"; }

UpdaterSettings DefaultUpdaterSettings() {
  UpdaterSettings settings;
  settings.releasePublicKey = KORVANA_RELEASE_PUBLIC_KEY;
  return settings;
}

UpdaterSettings ResolveUpdaterSettings(const SettingLookup& ini, const SettingLookup& environment) {
  UpdaterSettings settings = DefaultUpdaterSettings();
  ApplyBaseUrl(ini(kUpdateUrlKey), settings.updateBaseUrl);
  // Taken as written, with no check here: a key whose length is not 64 still displaces the
  // built-in one, and MainProgramDownload then ends with kNotConfigured before downloading.
  if (auto key = ini(kPublicKeyKey)) settings.releasePublicKey = *key;
  ApplyPositive(ini(kMaxDownloadKey), settings.limits.maxAnswerBytes);
  ApplyPositive(ini(kMaxRateKey), settings.maxBytesPerSecond);
  ApplyPositive(ini(kConnectTimeoutKey), settings.limits.connectTimeoutMs);
  ApplyPositive(ini(kLowSpeedBytesKey), settings.limits.lowSpeedBytesPerSecond);
  ApplyPositive(ini(kLowSpeedTimeKey), settings.limits.lowSpeedTimeSeconds);
  // Must come after the file's address to override it; an unusable variable leaves the file's
  // address standing.
  ApplyBaseUrl(environment(kUpdateUrlVariable), settings.updateBaseUrl);
  return settings;
}

UpdaterSettings LoadUpdaterSettings() {
  sys::Settings file;
  // Capturing the local by reference is fine because the lookups are called only before
  // ResolveUpdaterSettings returns.
  return ResolveUpdaterSettings([&file](const std::string& key) { return AsciiOf(file, key); },
                                [](const std::string& variable) -> std::optional<std::string> {
                                  const char* value = std::getenv(variable.c_str());
                                  // A variable set to nothing counts as unset.
                                  if (value == nullptr || *value == '\0') return std::nullopt;
                                  return std::string(value);
                                });
}

std::string UpdaterHelp() {
  // The size default quoted below is typed by hand and must follow maxAnswerBytes in
  // UpdaterSettings: 512 << 20 is 536870912. The key shown is the built-in one, even when
  // korvana.conf names another.
  return std::string(
             "Usage: korvana-updater\n"
             "\n"
             "Downloads the main program from the update server, checks its signature against\n"
             "the release key, puts it in place of korvana in this program's folder and starts\n"
             "it. The client starts it when its version check finds a new release.\n"
             "\n"
             "It installs only a release whose signed file version is newer than that of the\n"
             "installed korvana (compared number by number); an older or equal one is refused\n"
             "and the installed program kept. One Updater works on a folder at a time.\n"
             "\n"
             "Settings (korvana.conf in $XDG_CONFIG_HOME/korvana, usually ~/.config/korvana):\n"
             "  service/update_url               update server (environment: KORVANA_UPDATE_URL)\n"
             "  update/public_key                trusted release key, 64 hex digits\n"
             "  update/max_download_bytes        largest download accepted (default 536870912)\n"
             "  update/max_bytes_per_second      download speed limit (default: none)\n"
             "  http/connect_timeout_ms          milliseconds to wait for a connection\n"
             "  http/low_speed_bytes_per_second  a download slower than this ...\n"
             "  http/low_speed_time_seconds      ... for this many seconds is given up\n"
             "\n"
             "Release key built in: ") +
         (DefaultUpdaterSettings().releasePublicKey.empty()
              ? "none (updates are not configured until update/public_key is set)"
              : DefaultUpdaterSettings().releasePublicKey) +
         "\n";
}

}  // namespace korvana
