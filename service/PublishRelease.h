#pragma once

// korvana-service --publish-release DIR: publishes a release folder into the database named as
// for the service, for every service on it to serve, and ends.

#include <ctime>
#include <ostream>

#include "service/ServiceOptions.h"

namespace korvana::service {

// The program's exit status: 0 when the release is the current one (published now or before),
// 1 when it was refused or the database failed; one line on `out` or `err` says which.
int PublishRelease(const ServiceOptions& options, std::time_t now, std::ostream& out,
                   std::ostream& err);

}  // namespace korvana::service
