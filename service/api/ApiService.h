#pragma once

// The service API: routes each request to its handler, with the store connection of the worker
// thread that runs it, and turns refusals and failures into status codes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/api/ApiContext.h"
#include "service/api/ApiSettings.h"
#include "service/api/Clock.h"
#include "service/api/PasswordHasher.h"
#include "service/http/HttpMessages.h"
#include "service/store/Store.h"

namespace korvana::service {

class ApiService {
 public:
  // Opens one connection per worker and brings the schema up to date. Throws StoreError or
  // std::runtime_error when the database cannot be used.
  ApiService(std::unique_ptr<StoreEngine> engine, int workers, PasswordCost cost,
             const Clock& clock, const ApiSettings& settings = {});

  HttpAnswer Handle(const HttpRequest& request, int worker);
  // Ends the hashing threads; log-ins still waiting for them are dropped. Before the server
  // that would carry their answers goes away.
  void StopSlowWork() { context_.hashing.Stop(); }

  // The connection of worker 0, for work done before the server starts (the demo data).
  StoreConnection& FirstConnection() { return *connections_.front(); }
  const PasswordHasher& Hasher() const { return context_.hasher; }

  // Runs `work` with the worker's connection; a refusal or a store failure becomes its status
  // (503 while the database is busy or away). The update server reaches the database this way.
  HttpAnswer Guarded(int worker, const std::function<HttpAnswer(StoreConnection&)>& work);

 private:
  // The housekeeping, when it is due, with the worker's database before its request.
  void KeepHouse(int worker);
  HttpAnswer Route(const HttpRequest& request, StoreConnection& store);

  ApiContext context_;
  std::unique_ptr<StoreEngine> engine_;
  std::vector<std::unique_ptr<StoreConnection>> connections_;
};

}  // namespace korvana::service
