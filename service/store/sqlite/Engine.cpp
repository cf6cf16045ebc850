#include "service/store/sqlite/Engine.h"

#include "service/store/sqlite/Schema.h"

namespace korvana::service::sqlite {

void Connection::Rollback() noexcept {
  try {
    database_.Execute("ROLLBACK");
  } catch (...) {
    // SQLite has already rolled back when the failure that brought us here ended the
    // transaction; nothing is left to undo.
  }
}

std::unique_ptr<StoreConnection> Engine::Connect() { return std::make_unique<Connection>(path_); }

void Engine::Migrate(StoreConnection& connection) {
  Schema::Migrate(static_cast<Connection&>(connection).Handle());
}

}  // namespace korvana::service::sqlite
