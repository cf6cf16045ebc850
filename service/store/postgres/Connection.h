#pragma once

// One connection to a PostgreSQL server, used by one thread at a time. Statements are prepared
// once per connection, on first use, and kept; values only ever reach SQL as parameters ($1...).
// A connection that the server dropped (restarted, or the network between) is opened again at
// its next use outside a transaction; until then every use fails Busy.

#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "service/store/CommittedEvents.h"

namespace korvana::service::postgres {

// One parameter: an integer (sent as its decimal text), a text or bytes (sent as they are, so
// any byte reaches the server with its length).
class Param {
 public:
  Param(std::int64_t value) : value_(std::to_string(value)), binary_(false) {}  // NOLINT
  Param(std::string_view text) : value_(text), binary_(true) {}                 // NOLINT
  Param(const std::string& text) : value_(text), binary_(true) {}               // NOLINT
  Param(const char* text) : value_(text), binary_(true) {}                      // NOLINT

 private:
  friend class Connection;
  std::string value_;
  bool binary_;
};

// The rows of one statement, in text form; the texts are valid while the Result lives.
class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;

  int Rows() const { return PQntuples(result_); }
  // Rows the statement inserted, changed or deleted.
  int Changes() const;
  std::int64_t Integer(int row, int column) const;
  std::string_view TextView(int row, int column) const;
  std::string Text(int row, int column) const { return std::string(TextView(row, column)); }
  // A bytea column, decoded from its text form.
  std::string Bytes(int row, int column) const;

 private:
  friend class Connection;
  PGresult* result_;
};

// The requests this process sent to PostgreSQL servers so far, through every Connection and the
// Listener: statements, preparations, transaction commands. Each costs a round trip.
std::int64_t RoundTrips();
void CountRoundTrip();

class Connection {
 public:
  // Connects; throws StoreError (Busy when the server cannot be reached).
  explicit Connection(std::string url);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The prepared statement for this literal, run with these parameters. Throws StoreError.
  Result Run(const char* sql, std::initializer_list<Param> params = {});
  // Statements without parameters, not prepared (the schema, transactions).
  void Execute(const char* sql);

  void Begin();
  void Commit();
  void Rollback() noexcept;

  bool InTransaction() const { return inTransaction_; }
  // What this connection's statements changed, for the watcher of the engine.
  CommittedEvents& Events() { return events_; }

 private:
  // Opens the connection again when the server dropped it; throws Busy when that fails or when
  // the connection broke inside a transaction, which is lost.
  void EnsureOpen();
  [[noreturn]] void Fail(const PGresult* result, const char* during);
  void Open();

  std::string url_;
  PGconn* handle_ = nullptr;
  bool inTransaction_ = false;
  // Keyed by the address of the statement's text: every statement is a literal.
  std::unordered_map<const char*, std::string> prepared_;
  CommittedEvents events_;
};

}  // namespace korvana::service::postgres
