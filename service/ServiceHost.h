#pragma once

// The whole korvana-service in one object: the API and the update server on their addresses,
// sharing one pool of worker threads. The program's main and the tests both run it this way.

#include <memory>
#include <string>

#include "service/ServiceOptions.h"
#include "service/api/ApiService.h"
#include "service/api/Clock.h"
#include "service/api/UpdateService.h"
#include "service/http/HttpServer.h"

namespace korvana::service {

class ServiceHost {
 public:
  // Opens the database (and fills it with --demo), binds both addresses and starts the workers.
  // Throws std::runtime_error (or StoreError) when any of it fails.
  ServiceHost(const ServiceOptions& options, Clock& clock);
  ~ServiceHost();

  const std::string& ApiAddress() const { return apiAddress_; }
  const std::string& UpdateAddress() const { return updateAddress_; }
  // "korvana-service api=HOST:PORT update=HOST:PORT"
  std::string ReadyLine() const;

  void Stop();

 private:
  ApiService api_;
  UpdateService update_;
  HttpServer server_;
  std::string apiAddress_;
  std::string updateAddress_;
};

}  // namespace korvana::service
