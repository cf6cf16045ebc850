#pragma once

// korvana-service run inside the test process: both servers on 127.0.0.1 with ports of the
// system's choosing, a fresh database in a folder of its own, and optionally a release folder
// whose version.xml holds exactly the given bytes.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "service/Clock.h"
#include "service/ServiceHost.h"

namespace korvana::test {

struct ServiceSetup {
  bool demo = false;
  std::optional<std::string> versionDocument;  // none: the version this build carries
};

inline ServiceSetup DemoService() {
  ServiceSetup setup;
  setup.demo = true;
  return setup;
}

inline ServiceSetup Publishing(std::string versionDocument) {
  ServiceSetup setup;
  setup.versionDocument = std::move(versionDocument);
  return setup;
}

class ServiceFixture {
 public:
  explicit ServiceFixture(const ServiceSetup& setup = {});
  ~ServiceFixture();
  ServiceFixture(const ServiceFixture&) = delete;
  ServiceFixture& operator=(const ServiceFixture&) = delete;

  std::string ApiUrl() const;     // "http://127.0.0.1:<port>"
  std::string UpdateUrl() const;  // "http://127.0.0.1:<port>"
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  service::Clock clock_;
  std::unique_ptr<service::ServiceHost> host_;
};

// A folder of its own inside this process's folder under the system's temporary folder.
std::filesystem::path MakeTempFolder(const std::string& prefix);
// Removes the process's folder with everything in it; the last thing a test program does.
void RemoveTempFolders();

}  // namespace korvana::test
