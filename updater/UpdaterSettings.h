#pragma once

// What the Updater reads from the client's settings file (korvana.conf, the same keys the client
// uses) and the environment. The trusted release key has a default set when the Updater is built
// (KORVANA_RELEASE_PUBLIC_KEY); korvana.conf may name another.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/TransferOptions.h"

namespace korvana {

struct UpdaterSettings {
  std::string updateBaseUrl = "http://127.0.0.1:9500";
  std::string releasePublicKey;  // 64 hex digits
  // The client's limits, but for the size: a whole program is a larger answer than a list.
  HttpLimits limits{.maxAnswerBytes = std::size_t{512} << 20};
  // 0: as fast as the line allows. A member on a shared line may slow the download down.
  std::uint64_t maxBytesPerSecond = 0;

  // "/files/main.exe" below the update base URL.
  std::string DownloadUrl() const;
};

// The defaults of this build, without any file or environment.
UpdaterSettings DefaultUpdaterSettings();

// korvana.conf < environment (KORVANA_UPDATE_URL). Unusable values keep the default.
using SettingLookup = std::function<std::optional<std::string>(const std::string&)>;
UpdaterSettings ResolveUpdaterSettings(const SettingLookup& ini, const SettingLookup& environment);
UpdaterSettings LoadUpdaterSettings();

// What `korvana-updater --help` prints.
std::string UpdaterHelp();

}  // namespace korvana
