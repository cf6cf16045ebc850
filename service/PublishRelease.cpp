/*
 * Opens the database the options name, migrates it and then publishes the folder over the same
 * connection. Every outcome but Refused gives status 0 and goes to `out`; a refusal or a
 * std::exception goes to `err` with status 1.
 */
#include "service/PublishRelease.h"

#include <exception>

#include "service/StoreEngines.h"
#include "service/api/ReleasePublisher.h"

namespace korvana::service {

int PublishRelease(const ServiceOptions& options, std::time_t now, std::ostream& out,
                   std::ostream& err) {
  try {
    const std::unique_ptr<StoreEngine> engine = OpenStoreEngine(options.database);
    // Declared after the engine, so it is destroyed before it.
    const std::unique_ptr<StoreConnection> store = engine->Connect();
    engine->Migrate(*store);
    const ReleasePublisher::Outcome outcome =
        ReleasePublisher::Publish(*store, options.publishRelease, now);
    const bool current = outcome.kind != ReleasePublisher::Outcome::Kind::Refused;
    (current ? out : err) << "korvana-service: " << outcome.message << std::endl;
    return current ? 0 : 1;
  } catch (const std::exception& failure) {
    err << "korvana-service: " << failure.what() << std::endl;
    return 1;
  }
}

}  // namespace korvana::service
