// libkorvana-http.so: the client's two HTTP calls over libcurl (see net/HttpModule.h). Each call
// has its own handle and shares nothing with other calls, so any number may run at once on any
// threads.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "net/HttpModule.h"
#include "net/TransferOptions.h"

namespace korvana {
namespace {

// Where the write function puts the body; answer is null for a POST, whose body nobody reads but
// whose size still counts against the cap.
struct AnswerSink {
  std::string* answer;
  std::size_t received;
  std::size_t cap;
  bool headComplete;
};

// Watches for the blank line that ends the head. libcurl accepts a connection closed in the
// middle of the headers as a whole answer with an empty body; for us that answer was cut off.
std::size_t WatchHead(char* data, std::size_t size, std::size_t count, void* target) {
  auto* sink = static_cast<AnswerSink*>(target);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) sink->headComplete = false;  // an interim answer came before
  if (line == "\r\n" || line == "\n") sink->headComplete = true;
  return size * count;
}

std::size_t AppendAnswer(char* data, std::size_t size, std::size_t count, void* target) {
  auto* sink = static_cast<AnswerSink*>(target);
  const std::size_t bytes = size * count;
  // libcurl's own size limit only acts on an announced length; a chunked or unannounced body
  // is stopped here. Returning less than given aborts the transfer.
  if (bytes > sink->cap - sink->received) return 0;
  sink->received += bytes;
  if (sink->answer != nullptr) sink->answer->append(data, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// What every call shares: the transfer options with the limits in force, and the answer sink.
void ApplyCommonOptions(CURL* handle, const std::string& url, const HttpLimits& limits,
                        AnswerSink& sink) {
  sink.cap = limits.maxAnswerBytes;
  SetTransferOptions(handle, url, limits);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendAnswer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &WatchHead);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &sink);
}

// A transfer that did not complete counts as no answer: a truncated list must never look whole.
int PerformAndReadStatus(CURL* handle, const AnswerSink& sink) {
  if (curl_easy_perform(handle) != CURLE_OK || !sink.headComplete) return 0;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

int Get(const std::string& url, const HttpLimits& limits, std::string& answer) {
  answer.clear();
  EasyHandle handle(curl_easy_init());
  HeaderList headers(curl_slist_append(nullptr, "Accept: application/xml"));
  if (!handle || !headers) return 0;
  AnswerSink sink{&answer, 0, 0, false};
  ApplyCommonOptions(handle.get(), url, limits, sink);
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  const int status = PerformAndReadStatus(handle.get(), sink);
  if (status == 0) answer.clear();
  return status;
}

int Post(const std::string& url, const HttpLimits& limits, const std::string& body) {
  EasyHandle handle(curl_easy_init());
  // Takes away two headers libcurl adds on its own: a post asks for no particular answer type,
  // and the service does not answer "100 Continue", so a large post would stall for a second.
  HeaderList headers(curl_slist_append(nullptr, "Accept:"));
  if (headers) curl_slist_append(headers.get(), "Expect:");
  if (!handle || !headers) return 0;
  AnswerSink sink{nullptr, 0, 0, false};
  ApplyCommonOptions(handle.get(), url, limits, sink);
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  return PerformAndReadStatus(handle.get(), sink);
}

constexpr HttpModule kFunctions{&Get, &Post};

}  // namespace
}  // namespace korvana

// libcurl's global set-up may run while other threads run (its build is thread-safe, as Debian's
// is since 7.84), so the first request's worker does it; the static's guard makes it once.
extern "C" __attribute__((visibility("default"))) const korvana::HttpModule*
korvana_http_module_1() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised ? &korvana::kFunctions : nullptr;
}
