#pragma once

// What every transfer of the client and of the Updater asks of libcurl, in one place: the
// Updater links this and nothing else of the service client.

#include <curl/curl.h>

#include <string>

#include "net/HttpLimits.h"

namespace korvana {

// The address, only http and https (after a redirect too), no signals (transfers run on many
// threads at once) and the limits. libcurl's size limit acts only on an announced length: the
// caller's write function must stop a body without one at maxAnswerBytes.
void SetTransferOptions(CURL* handle, const std::string& url, const HttpLimits& limits);

}  // namespace korvana
