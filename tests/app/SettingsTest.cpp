#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "net/Http.h"
#include "session/AppSettings.h"
#include "tests/fixtures/TempFolders.h"

namespace korvana {
namespace {

using Values = std::map<std::string, std::string>;

SettingsSources Sources(Values ini, Values environment, std::vector<std::string> arguments) {
  SettingsSources sources;
  sources.ini = [ini](const std::string& key) -> std::optional<std::string> {
    auto found = ini.find(key);
    if (found == ini.end()) return std::nullopt;
    return found->second;
  };
  sources.environment = [environment](const std::string& name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  sources.arguments = std::move(arguments);
  return sources;
}

TEST(Settings, DefaultsPointAtTheLocalService) {
  ResolvedSettings resolved = ResolveSettings(Sources({}, {}, {}));
  EXPECT_EQ(resolved.settings.apiBaseUrl, "http://127.0.0.1:9501");
  EXPECT_EQ(resolved.settings.updateBaseUrl, "http://127.0.0.1:9500");
  EXPECT_FALSE(resolved.settings.supportQq.empty());
  EXPECT_TRUE(resolved.problems.empty());
}

struct LayerCase {
  const char* name;
  Values ini;
  Values environment;
  std::vector<std::string> arguments;
  std::string expectedApi;
};

void PrintTo(const LayerCase& c, std::ostream* out) { *out << c.name; }

class SettingsLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(SettingsLayers, LaterLayersWin) {
  const LayerCase& c = GetParam();
  ResolvedSettings resolved = ResolveSettings(Sources(c.ini, c.environment, c.arguments));
  EXPECT_EQ(resolved.settings.apiBaseUrl, c.expectedApi);
  EXPECT_TRUE(resolved.problems.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Order, SettingsLayers,
    ::testing::Values(
        LayerCase{"ini", {{"service/api_url", "http://ini:1"}}, {}, {}, "http://ini:1"},
        LayerCase{"environment_over_ini",
                  {{"service/api_url", "http://ini:1"}},
                  {{"KORVANA_API_URL", "http://env:2"}},
                  {},
                  "http://env:2"},
        LayerCase{"command_line_over_all",
                  {{"service/api_url", "http://ini:1"}},
                  {{"KORVANA_API_URL", "http://env:2"}},
                  {"--api-url=http://arg:3"},
                  "http://arg:3"},
        LayerCase{"separate_value", {}, {}, {"--api-url", "http://arg:4"}, "http://arg:4"},
        LayerCase{"last_option_wins",
                  {},
                  {},
                  {"--api-url=http://a:1", "--api-url=http://b:2"},
                  "http://b:2"},
        LayerCase{"trailing_slashes_dropped", {}, {}, {"--api-url=http://arg:5//"}, "http://arg:5"},
        LayerCase{"other_options_left_alone",
                  {},
                  {},
                  {"-platform", "offscreen", "--screenshot"},
                  "http://127.0.0.1:9501"}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(Settings, UnusableValuesAreReportedAndKeepTheEarlierLayer) {
  ResolvedSettings resolved = ResolveSettings(
      Sources({{"http/connect_timeout_ms", "2500"}}, {{"KORVANA_UPDATE_URL", "/"}},
              {"--connect-timeout-ms=soon", "--low-speed-seconds=-3", "--max-answer-bytes"}));
  EXPECT_EQ(resolved.settings.limits.connectTimeoutMs, 2500);
  EXPECT_EQ(resolved.settings.limits.lowSpeedTimeSeconds, HttpLimits{}.lowSpeedTimeSeconds);
  EXPECT_EQ(resolved.settings.updateBaseUrl, "http://127.0.0.1:9500");
  EXPECT_EQ(resolved.problems.size(), 4u);
}

TEST(Settings, TextSettingsAreReadAsUtf8) {
  ResolvedSettings resolved = ResolveSettings(
      Sources({{"general/support_qq", "12345"}}, {}, {"--product-site=http://例子.example/"}));
  EXPECT_EQ(resolved.settings.supportQq, u"12345");
  EXPECT_EQ(resolved.settings.productSite, u"http://例子.example/");
}

TEST(Settings, LoadReadsTheIniFileAndHandsTheLimitsToHttp) {
  std::filesystem::path config = test::MakeTempFolder("korvana-config");
  std::filesystem::create_directories(config / "korvana");
  std::ofstream(config / "korvana" / "korvana.conf")
      << "[service]\napi_url=http://ini.example:7/\n[http]\nconnect_timeout_ms=1234\n";
  std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("KORVANA_UPDATE_URL", "http://env.example:8", 1);
  char program[] = "korvana";
  char option[] = "--support-qq=777";
  char* argv[] = {program, option, nullptr};
  LoadSettings(2, argv);
  setenv("KORVANA_UPDATE_URL", "", 1);  // as the test program's start left it
  setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);

  EXPECT_EQ(Settings().apiBaseUrl, "http://ini.example:7");
  EXPECT_EQ(Settings().updateBaseUrl, "http://env.example:8");
  EXPECT_EQ(Settings().supportQq, u"777");
  EXPECT_EQ(GetHttpLimits().connectTimeoutMs, 1234);
  SetHttpLimits(HttpLimits{});
  ReplaceSettings(AppSettings{});
}

TEST(Settings, HelpNamesEveryOptionWithItsKey) {
  std::string help = SettingsHelp();
  for (const char* expected :
       {"--api-url", "--update-url", "--product-site", "--support-qq", "--connect-timeout-ms",
        "--low-speed-bytes", "--low-speed-seconds", "--max-answer-bytes", "KORVANA_API_URL",
        "KORVANA_UPDATE_URL", "service/api_url"}) {
    EXPECT_NE(help.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace korvana
