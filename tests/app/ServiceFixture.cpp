#include "tests/app/ServiceFixture.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace korvana::test {

namespace {

std::filesystem::path MakeFolderIn(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path folder =
      MakeFolderIn(std::filesystem::temp_directory_path(), "korvana-tests");
  return folder;
}

}  // namespace

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  return MakeFolderIn(ProcessFolder(), prefix);
}

void RemoveTempFolders() {
  std::error_code ignored;
  std::filesystem::remove_all(ProcessFolder(), ignored);
}

ServiceFixture::ServiceFixture(const ServiceSetup& setup) : folder_(MakeTempFolder("korvana-svc")) {
  service::ServiceOptions options;
  options.databasePath = (folder_ / "service.db").string();
  options.apiAddress = "127.0.0.1:0";
  options.updateAddress = "127.0.0.1:0";
  options.demo = setup.demo;
  options.threads = 2;
  options.passwordCost = service::PasswordCost::Minimal;
  if (setup.versionDocument) {
    std::filesystem::path release = folder_ / "release";
    std::filesystem::create_directories(release);
    std::ofstream(release / "version.xml", std::ios::binary) << *setup.versionDocument;
    options.releaseFolder = release.string();
  }
  host_ = std::make_unique<service::ServiceHost>(options, clock_);
}

ServiceFixture::~ServiceFixture() { host_->Stop(); }

std::string ServiceFixture::ApiUrl() const { return "http://" + host_->ApiAddress(); }

std::string ServiceFixture::UpdateUrl() const { return "http://" + host_->UpdateAddress(); }

}  // namespace korvana::test
