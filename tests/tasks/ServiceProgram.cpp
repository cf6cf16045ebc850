/*
 * Runs the service as a child process and learns its address from the first line it prints. Start
 * has to return true before the API address can be used, and the destructor ends the process.
 */
#include "tests/tasks/ServiceProgram.h"

#include <QDeadlineTimer>

namespace korvana::test {
namespace {

constexpr int kPatienceMs = 60000;

// "korvana-service api=HOST:PORT update=HOST:PORT"
std::string ValueAfter(const std::string& line, const std::string& key) {
  std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  std::size_t from = at + key.size();
  std::size_t end = line.find_first_of(" \r\n", from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

ServiceProgram::ServiceProgram() {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ServiceProgram::~ServiceProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // The program gets time to end by itself and is killed only when that runs out; the second wait
  // then collects the killed process.
  if (!process_.waitForFinished(kPatienceMs)) process_.kill();
  process_.waitForFinished(kPatienceMs);
}

bool ServiceProgram::Start() {
  if (!folder_.isValid()) {
    problem_ = "no temporary folder";
    return false;
  }
  process_.start(QStringLiteral(KORVANA_SERVICE_PROGRAM),
                 {"--api", "127.0.0.1:0", "--update", "127.0.0.1:0", "--demo",
                  "--cheap-password-hashes", folder_.filePath("service.db")});
  // One deadline covers the whole loop: output may arrive in pieces, and each further wait gets
  // only the time that is left.
  QDeadlineTimer deadline(kPatienceMs);
  while (!process_.canReadLine()) {
    if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
      problem_ = "no ports line: " + process_.errorString().toStdString();
      return false;
    }
  }
  std::string line = process_.readLine().toStdString();
  apiAddress_ = ValueAfter(line, "api=");
  if (apiAddress_.empty()) problem_ = "unexpected first line: " + line;
  return !apiAddress_.empty();
}

}  // namespace korvana::test
