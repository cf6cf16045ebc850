#pragma once

// The real korvana-service program on 127.0.0.1 with ports of the system's choosing, a fresh
// database in a folder of its own and a release folder for its update server. (A copy of the
// task hall tests' launcher, with the release folder added, until the launchers are shared.)

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace korvana::test {

class ServiceProgram {
 public:
  ServiceProgram() = default;
  ~ServiceProgram();
  ServiceProgram(const ServiceProgram&) = delete;
  ServiceProgram& operator=(const ServiceProgram&) = delete;

  // False when the program did not say where it listens; Problem() tells why.
  bool Start(const std::filesystem::path& releaseFolder);
  std::string UpdateBaseUrl() const { return "http://" + updateAddress_; }
  std::string Problem() const { return problem_; }

 private:
  bool Spawn(const std::filesystem::path& releaseFolder);
  std::string ReadFirstLine();

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int output_ = -1;
  std::string updateAddress_;
  std::string problem_;
};

}  // namespace korvana::test
