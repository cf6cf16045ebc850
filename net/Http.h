#pragma once

// The two synchronous HTTP calls every request goes through. Each call has its own handle and
// shares nothing with other calls, so any number may run at once on any threads.

#include <string>

#include "net/TransferOptions.h"

namespace korvana {

// Process-wide; set once at start-up, read by every call.
void SetHttpLimits(const HttpLimits& limits);
HttpLimits GetHttpLimits();

// libcurl's global initialisation; call once in main() before any thread starts.
void HttpGlobalInit();

// GET with "Accept: application/xml". The answer is replaced by the body. Returns the status, or
// 0 when no complete answer came (refused, timed out, broken off, over the cap); then the answer
// is empty.
int HttpGet(const std::string& url, std::string& answer);

// POST of a form body (standard form content type, exact length). The answer body is discarded.
// Returns the status, or 0 when no complete answer came.
int HttpPost(const std::string& url, const std::string& body);

}  // namespace korvana
