#pragma once

// The real korvana-service program, started with arguments, read for its ready line, stopped
// with a signal.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvana::service::test {

class ServiceProcess {
 public:
  // Starts the program; standard error goes to errorFile.
  ServiceProcess(const std::vector<std::string>& arguments, std::filesystem::path errorFile);
  ~ServiceProcess();

  // Waits (up to 60 s) for the ready line and takes the addresses from it; false when the
  // program ended or said something else.
  bool WaitUntilReady();
  const std::string& ReadyLine() const { return readyLine_; }
  // Everything the program writes on standard output until it closes it (up to 60 s).
  std::string ReadOutput();
  std::string ApiBase() const { return "http://" + apiAddress_; }
  std::string UpdateBase() const { return "http://" + updateAddress_; }

  // Sends the signal and waits (up to 60 s) for the end; the exit code, or -1 when the program
  // did not exit normally.
  int Stop(int signal);
  // Waits (up to 60 s) for the program to end by itself; its exit code as Stop.
  int Wait();
  std::string ErrorOutput() const;

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::filesystem::path errorFile_;
  std::string readyLine_;
  std::string apiAddress_;
  std::string updateAddress_;
};

}  // namespace korvana::service::test
