#pragma once

// Hears what every process sharing the database commits, through NOTIFY: a connection of its
// own, on a thread of its own, LISTENs to the channels of the schema and tells the watcher of
// each message sent and each session ended. Whenever that connection is lost (and until it
// first listens) the watcher is told it is not hearing; the Listener connects again by itself.

#include <libpq-fe.h>

#include <string>
#include <thread>

#include "service/store/Store.h"

// The channels, as SQL expressions: one pair per schema, so that databases of several schemas
// on one server (the tests') do not hear each other. Channel names are bounded (63 bytes).
#define KORVANA_PG_MAIL_CHANNEL "('korvana_mail_' || left(coalesce(current_schema(), ''), 40))"
#define KORVANA_PG_SESSIONS_CHANNEL \
  "('korvana_sessions_' || left(coalesce(current_schema(), ''), 40))"

namespace korvana::service::postgres {

class Listener {
 public:
  // Starts listening on the database of this libpq URL.
  Listener(std::string url, StoreEvents& events);
  // Stops the thread; waits at most for a connection attempt under way (a few seconds).
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  void Run();
  // Connects and LISTENs; nothing when either fails.
  PGconn* Subscribe();
  // Hands the notifications over until the connection is lost or the Listener stops.
  void Hear(PGconn* connection);
  void Tell(const PGnotify& notification);
  // Waits up to `milliseconds` (-1: without end) for the stop or for `socket` to be readable
  // (when not -1); false once stopping.
  bool Wait(int socket, int milliseconds);

  std::string url_;
  StoreEvents& events_;
  std::string mailChannel_;
  std::string sessionsChannel_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace korvana::service::postgres
