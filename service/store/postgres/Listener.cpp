/*
 * Keeps one libpq connection listening on a background thread and turns its notifications into
 * StoreEvents calls. The constructor opens a pipe and starts the thread; Run then goes round
 * Subscribe, Hear and a growing pause until the destructor writes to the pipe. Both the pauses and
 * the wait for notifications go through Wait, which watches that pipe, so one byte ends either.
 * The events are called on this thread, so the watcher must outlive the Listener.
 */
#include "service/store/postgres/Listener.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "service/store/postgres/Connection.h"

namespace korvana::service::postgres {
namespace {

// The pause between attempts doubles from the first value up to the last: 100, 200, 400, 800,
// 1600, then 2000 ms.
constexpr int kFirstRetryMs = 100;
constexpr int kLastRetryMs = 2000;

// libpq's keywords besides the URL: a connection attempt gives up after a few seconds, and a
// server or network that went silent is noticed by TCP keep-alives within about 8 s (idle 5 s,
// then 3 probes 1 s apart) rather than the system's hours.
constexpr const char* kKeywords[] = {"dbname",
                                     "connect_timeout",
                                     "keepalives",
                                     "keepalives_idle",
                                     "keepalives_interval",
                                     "keepalives_count",
                                     nullptr};

void IgnoreNotice(void*, const char*) {}

// One statement on the listening connection; false when it failed.
bool Command(PGconn* connection, const std::string& sql, ExecStatusType expected,
             std::string* firstValue = nullptr, std::string* secondValue = nullptr) {
  CountRoundTrip();
  // Given several statements in one string, PQexec runs them as one transaction and returns the
  // last result or the error that stopped it, so both LISTENs take effect or neither.
  PGresult* result = PQexec(connection, sql.c_str());
  const bool done = PQresultStatus(result) == expected;
  if (done && firstValue != nullptr && PQntuples(result) == 1 && PQnfields(result) == 2) {
    *firstValue = PQgetvalue(result, 0, 0);
    *secondValue = PQgetvalue(result, 0, 1);
  }
  PQclear(result);
  return done;
}

std::string Quoted(PGconn* connection, const std::string& name) {
  char* quoted = PQescapeIdentifier(connection, name.c_str(), name.size());
  // An empty name makes the LISTEN a syntax error, so Subscribe fails and Run tries again later.
  if (quoted == nullptr) return {};
  std::string copy = quoted;
  PQfreemem(quoted);
  return copy;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a hex text; nothing when it is not one.
bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // "4a" gives 4 * 16 + 10 = 74.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace

Listener::Listener(std::string url, StoreEvents& events) : url_(std::move(url)), events_(events) {
  if (pipe(wake_) != 0) throw std::runtime_error("cannot create the listener's wake-up pipe");
  thread_ = std::thread([this] { Run(); });
}

Listener::~Listener() {
  const char stop = 1;
  while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  // The thread polls the pipe, so its ends are closed only after the join.
  thread_.join();
  close(wake_[0]);
  close(wake_[1]);
}

bool Listener::Wait(int socket, int milliseconds) {
  pollfd fds[2] = {{wake_[0], POLLIN, 0}, {socket, POLLIN, 0}};
  const nfds_t count = socket < 0 ? 1 : 2;
  while (poll(fds, count, milliseconds) < 0) {
    if (errno != EINTR) return false;
  }
  // The stop byte is never read, so the pipe stays readable and later calls return false too; that
  // is how Run stops once Hear has returned. A timeout leaves revents at 0 and gives true.
  return fds[0].revents == 0;
}

void Listener::Run() {
  int retryMs = kFirstRetryMs;
  while (true) {
    if (PGconn* connection = Subscribe()) {
      events_.Hearing(true);
      retryMs = kFirstRetryMs;
      Hear(connection);
      // Whatever was committed from here until the next LISTEN goes unheard.
      events_.Hearing(false);
      PQfinish(connection);
    }
    if (!Wait(-1, retryMs)) return;
    retryMs = std::min(retryMs * 2, kLastRetryMs);
  }
}

PGconn* Listener::Subscribe() {
  // Values pair with kKeywords by position. The final 1 lets dbname hold a whole URL, and the
  // settings after it override the same ones in the URL.
  const char* values[] = {url_.c_str(), "3", "1", "5", "1", "3", nullptr};
  PGconn* connection = PQconnectdbParams(kKeywords, values, 1);
  if (connection == nullptr) return nullptr;
  PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
  std::string mail;
  std::string sessions;
  if (PQstatus(connection) == CONNECTION_OK &&
      Command(connection, "SELECT " KORVANA_PG_MAIL_CHANNEL ", " KORVANA_PG_SESSIONS_CHANNEL,
              PGRES_TUPLES_OK, &mail, &sessions)) {
    const std::string listen =
        "LISTEN " + Quoted(connection, mail) + "; LISTEN " + Quoted(connection, sessions);
    if (Command(connection, listen, PGRES_COMMAND_OK)) {
      mailChannel_ = mail;
      sessionsChannel_ = sessions;
      return connection;
    }
  }
  PQfinish(connection);
  return nullptr;
}

void Listener::Hear(PGconn* connection) {
  const int socket = PQsocket(connection);
  while (Wait(socket, -1)) {
    if (PQconsumeInput(connection) == 0 || PQstatus(connection) != CONNECTION_OK) return;
    // One read can bring several notifications, and the socket need not turn readable again for
    // those already queued, so the queue is emptied before the next wait.
    while (PGnotify* notification = PQnotifies(connection)) {
      Tell(*notification);
      PQfreemem(notification);
    }
  }
}

void Listener::Tell(const PGnotify& notification) {
  const std::string_view channel = notification.relname;
  const std::string_view payload = notification.extra;
  if (channel == mailChannel_) {
    std::int64_t member = 0;
    const auto [end, error] =
        std::from_chars(payload.data(), payload.data() + payload.size(), member);
    // The whole payload must be the number: "12x" parses as 12 but stops short of the end and is
    // dropped.
    if (error == std::errc() && end == payload.data() + payload.size()) {
      events_.MailArrived(member);
    }
  } else if (channel == sessionsChannel_) {
    std::string digest;
    if (FromHex(payload, digest)) events_.SessionEnded(digest);
  }
}

}  // namespace korvana::service::postgres
