#include "service/store/sqlite/Engine.h"

#include "service/store/sqlite/Schema.h"

namespace korvana::service::sqlite {

void Connection::Rollback() noexcept {
  database_.Events().RolledBack();
  try {
    database_.Execute("ROLLBACK");
  } catch (...) {
    // SQLite has already rolled back when the failure that brought us here ended the
    // transaction; nothing is left to undo.
  }
}

std::unique_ptr<StoreConnection> Engine::Connect() {
  return std::make_unique<Connection>(path_, events_);
}

void Engine::Watch(StoreEvents& events) {
  events_ = &events;
  events.Hearing(true);
}

void Engine::Migrate(StoreConnection& connection) {
  Schema::Migrate(static_cast<Connection&>(connection).Handle());
}

}  // namespace korvana::service::sqlite
