#pragma once

// The update server: the published version and the signed main program, at the URLs
//   /version.xml       the version document
//   /files/main.exe    the signed main program
// A node serves the release published into its database (korvana-service --publish-release):
// every node sharing the database serves the same one, and the next from the very request after
// it was published. Before the first publish, the version is the one this build of the client
// carries, and there is no program to download.
//
// Given a release folder instead (one machine, and tests that serve what a published release
// never is), the node serves that folder's files as they are, read on every request, laid out as
// the URLs are (<folder>/version.xml, <folder>/files/main.exe), and ignores the database's
// releases; without version.xml in it the version is the built-in one.

#include <filesystem>
#include <functional>
#include <string>

#include "service/api/ReleaseCache.h"
#include "service/http/HttpMessages.h"
#include "service/store/Store.h"

namespace korvana::service {

class UpdateService {
 public:
  // Runs `work` with the database connection of the worker thread that answers, turning the
  // store's failures into status codes.
  using StoreWork = std::function<HttpAnswer(StoreConnection&)>;
  using StoreAccess = std::function<HttpAnswer(int worker, const StoreWork& work)>;

  UpdateService(std::filesystem::path releaseFolder, StoreAccess store);

  HttpAnswer Handle(const HttpRequest& request, int worker);

  static std::string DefaultVersionDocument();

 private:
  HttpAnswer FolderVersion() const;
  HttpAnswer FolderProgram() const;
  HttpAnswer Published(bool version, int worker);

  std::filesystem::path releaseFolder_;
  StoreAccess store_;
  ReleaseCache releases_;
};

}  // namespace korvana::service
