/*
 * Collects one HTTP request through the hooks that Beast's basic_parser calls as bytes arrive.
 * Target and body go into the HttpRequest, the verb, version and a few header facts into the
 * RequestHead. Both are held by reference and must outlive the parser; the request's method and
 * peer are left untouched.
 */
#include "service/http/RequestParser.h"

#include <boost/beast/core/string.hpp>
#include <cstdint>

namespace korvana::service {

namespace http = boost::beast::http;

RequestParser::RequestParser(HttpRequest& request, RequestHead& head)
    : request_(request), head_(head) {
  request_.target.clear();
  request_.body.clear();
  head_.verb = http::verb::unknown;
  head_.version = 11;
  head_.forwardedFor.clear();
  head_.expectsContinue = false;
  head_.transferEncoding = false;
}

void RequestParser::on_request_impl(http::verb method, string_view, string_view target, int version,
                                    error_code&) {
  head_.verb = method;
  head_.version = static_cast<unsigned>(version);
  request_.target.assign(target.data(), target.size());
}

void RequestParser::on_response_impl(int, string_view, int, error_code& error) {
  error = http::error::bad_method;  // only requests reach a server
}

void RequestParser::on_field_impl(http::field name, string_view nameText, string_view value,
                                  error_code&) {
  switch (name) {
    case http::field::unknown:  // the parser knows no X-Forwarded-For by name
      // Field names ignore case. Assigning rather than appending makes a later field replace an
      // earlier one.
      if (boost::beast::iequals(nameText, "X-Forwarded-For")) {
        head_.forwardedFor.assign(value.data(), value.size());
      }
      break;
    case http::field::expect:
      head_.expectsContinue = boost::beast::iequals(value, "100-continue");
      break;
    case http::field::transfer_encoding:
      // Set whatever the value is, and no later field clears it, unlike expectsContinue, which
      // follows the last Expect field.
      head_.transferEncoding = true;
      break;
    default:
      break;
  }
}

void RequestParser::on_header_impl(error_code&) {}

// The length is empty for a chunked body, which then grows as its pieces are appended.
void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) {
  // The parser refused a length beyond its body limit already.
  if (length) request_.body.reserve(static_cast<std::size_t>(*length));
}

std::size_t RequestParser::on_body_impl(string_view body, error_code&) {
  request_.body.append(body.data(), body.size());
  // Tells the parser how many bytes were consumed, here the whole piece.
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, string_view, error_code&) {}

// Receives chunk data without its framing, so chunks "Wiki" and "pedia" end up as the body
// "Wikipedia".
std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code&) {
  request_.body.append(body.data(), body.size());
  return body.size();
}

void RequestParser::on_finish_impl(error_code&) {}

}  // namespace korvana::service
