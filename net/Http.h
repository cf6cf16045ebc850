#pragma once

// The two synchronous HTTP calls every request goes through. Each call has its own handle and
// shares nothing with other calls, so any number may run at once on any threads.
//
// The transfers themselves are in the HTTP module (net/HttpModule.h), loaded by the first call.
// When it cannot be loaded, the reason is written once to the error output and every call comes
// back with status 0, as when no server answers.

#include <string>

#include "net/HttpLimits.h"

namespace korvana {

// Process-wide; set once at start-up, read by every call.
void SetHttpLimits(const HttpLimits& limits);
HttpLimits GetHttpLimits();

// Loads the HTTP module now, on the calling thread, instead of in the first call: for programs
// that would rather pay for it before they start measuring. Any thread, any number of times.
void HttpGlobalInit();

// GET with "Accept: application/xml". The answer is replaced by the body. Returns the status, or
// 0 when no complete answer came (refused, timed out, broken off, over the cap); then the answer
// is empty.
int HttpGet(const std::string& url, std::string& answer);

// POST of a form body (standard form content type, exact length). The answer body is discarded.
// Returns the status, or 0 when no complete answer came.
int HttpPost(const std::string& url, const std::string& body);

}  // namespace korvana
