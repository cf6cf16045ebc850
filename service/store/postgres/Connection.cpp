#include "service/store/postgres/Connection.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>

#include "service/store/Store.h"

namespace korvana::service::postgres {
namespace {

// Failures that pass: the server is going away or coming up, out of connections, or a lock or
// serialization conflict with another transaction. Classes 08 (connection), 40 (transaction
// rollback), 53 (insufficient resources), 57 (operator intervention); 55P03 lock not available.
bool IsTransient(const char* state) {
  if (state == nullptr || std::strlen(state) != 5) return false;
  const std::string_view code(state, 5);
  const std::string_view sqlClass = code.substr(0, 2);
  return sqlClass == "08" || sqlClass == "40" || sqlClass == "53" || sqlClass == "57" ||
         code == "55P03";
}

void IgnoreNotice(void*, const char*) {}

std::atomic<std::int64_t> gRoundTrips{0};

}  // namespace

std::int64_t RoundTrips() { return gRoundTrips.load(); }

void CountRoundTrip() { ++gRoundTrips; }

int Result::Changes() const {
  const char* count = PQcmdTuples(result_);
  int changes = 0;
  std::from_chars(count, count + std::strlen(count), changes);
  return changes;
}

std::int64_t Result::Integer(int row, int column) const {
  const std::string_view text = TextView(row, column);
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string_view Result::TextView(int row, int column) const {
  return std::string_view(PQgetvalue(result_, row, column),
                          static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::string Result::Bytes(int row, int column) const {
  std::size_t length = 0;
  unsigned char* bytes = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &length);
  if (bytes == nullptr) return {};
  std::string copy(reinterpret_cast<const char*>(bytes), length);
  PQfreemem(bytes);
  return copy;
}

Connection::Connection(std::string url) : url_(std::move(url)) { Open(); }

Connection::~Connection() { PQfinish(handle_); }

void Connection::Open() {
  PQfinish(handle_);
  prepared_.clear();
  handle_ = PQconnectdb(url_.c_str());
  if (handle_ == nullptr) throw StoreError(StoreError::Kind::Failed, "out of memory");
  if (PQstatus(handle_) != CONNECTION_OK) {
    // libpq's message names host and user, never the password.
    const std::string message = PQerrorMessage(handle_);
    throw StoreError(StoreError::Kind::Busy, "cannot reach the database: " + message);
  }
  PQsetNoticeProcessor(handle_, IgnoreNotice, nullptr);
}

void Connection::EnsureOpen() {
  if (PQstatus(handle_) == CONNECTION_OK) return;
  if (inTransaction_) {
    throw StoreError(StoreError::Kind::Busy, "the database connection broke in a transaction");
  }
  Open();
}

void Connection::Fail(const PGresult* result, const char* during) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  std::string message = result ? PQresultErrorMessage(result) : "";
  if (message.empty()) message = PQerrorMessage(handle_);
  // One line in the log: the server's message, its detail and context.
  while (!message.empty() && message.back() == '\n') message.pop_back();
  std::replace(message.begin(), message.end(), '\n', ' ');
  const bool lost = PQstatus(handle_) != CONNECTION_OK;
  const auto kind = lost || IsTransient(state) ? StoreError::Kind::Busy : StoreError::Kind::Failed;
  throw StoreError(kind, std::string(during) + ": " + message);
}

Result Connection::Run(const char* sql, std::initializer_list<Param> params) {
  EnsureOpen();
  auto found = prepared_.find(sql);
  if (found == prepared_.end()) {
    std::string name = "s" + std::to_string(prepared_.size());
    CountRoundTrip();
    Result prepared(PQprepare(handle_, name.c_str(), sql, 0, nullptr));
    if (PQresultStatus(prepared.result_) != PGRES_COMMAND_OK) Fail(prepared.result_, "prepare");
    found = prepared_.emplace(sql, std::move(name)).first;
  }
  // Every statement has a handful of parameters at most: no allocation for them.
  constexpr std::size_t kMostParams = 8;
  if (params.size() > kMostParams) {
    throw StoreError(StoreError::Kind::Failed, "too many parameters");
  }
  const char* values[kMostParams];
  int lengths[kMostParams];
  int formats[kMostParams];
  std::size_t count = 0;
  for (const Param& param : params) {
    values[count] = param.value_.c_str();
    lengths[count] = static_cast<int>(param.value_.size());
    formats[count] = param.binary_ ? 1 : 0;
    ++count;
  }
  CountRoundTrip();
  Result result(PQexecPrepared(handle_, found->second.c_str(), static_cast<int>(count), values,
                               lengths, formats, 0));
  const ExecStatusType status = PQresultStatus(result.result_);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.result_, "query");
  return result;
}

void Connection::Execute(const char* sql) {
  EnsureOpen();
  CountRoundTrip();
  Result result(PQexec(handle_, sql));
  const ExecStatusType status = PQresultStatus(result.result_);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result.result_, "execute");
}

void Connection::Begin() {
  Execute("BEGIN");
  inTransaction_ = true;
}

void Connection::Commit() {
  // A connection lost in the transaction fails here, while it still counts as one: opened
  // again, it would commit nothing and answer success.
  EnsureOpen();
  inTransaction_ = false;
  try {
    Execute("COMMIT");
  } catch (...) {
    events_.RolledBack();
    throw;
  }
  events_.Committed();
}

void Connection::Rollback() noexcept {
  const bool open = inTransaction_;
  inTransaction_ = false;
  events_.RolledBack();
  if (!open || PQstatus(handle_) != CONNECTION_OK) return;
  CountRoundTrip();
  PQclear(PQexec(handle_, "ROLLBACK"));
}

}  // namespace korvana::service::postgres
