#pragma once

// The real korvana-service program with the demo data, on 127.0.0.1 with ports of the system's
// choosing and a fresh database in a folder of its own.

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
  bool Start();
  std::string ApiBaseUrl() const { return "http://" + apiAddress_; }
  std::string Problem() const { return problem_; }

 private:
  bool Spawn();
  std::string ReadFirstLine();

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int output_ = -1;
  std::string apiAddress_;
  std::string problem_;
};

}  // namespace korvana::test
