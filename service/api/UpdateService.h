#pragma once

// The update server: the published version and the signed main program, both from the release
// folder, laid out as the URLs are:
//   <release folder>/version.xml      served as it is
//   <release folder>/files/main.exe   served as it is
// Without a release folder (or without version.xml in it) the version is the one this build
// of the client carries, and there is no program to download.

#include <filesystem>
#include <string>

#include "service/http/HttpMessages.h"

namespace korvana::service {

class UpdateService {
 public:
  explicit UpdateService(std::filesystem::path releaseFolder);

  HttpAnswer Handle(const HttpRequest& request) const;

  static std::string DefaultVersionDocument();

 private:
  HttpAnswer Version() const;
  HttpAnswer MainProgram() const;

  std::filesystem::path releaseFolder_;
};

}  // namespace korvana::service
