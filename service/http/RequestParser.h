#pragma once

// Reads one request straight into the HttpRequest a connection hands to its handler, keeping of
// the header fields only the few the connection acts on. The handlers read no field, and every
// field kept would be an allocation and a tree insertion for each request: a client's Host and
// Accept, a balancer's X-Forwarded-For.

#include <boost/beast/http/basic_parser.hpp>
#include <string>

#include "service/http/HttpMessages.h"

namespace korvana::service {

// The fields of a request's header that the connection acts on.
struct RequestHead {
  boost::beast::http::verb verb = boost::beast::http::verb::unknown;
  unsigned version = 11;
  // The last X-Forwarded-For field's value: a balancer appends to the one it was sent, or adds
  // a field of its own after the client's.
  std::string forwardedFor;
  bool expectsContinue = false;
  // Any Transfer-Encoding field; the parser itself knows whether the body is chunked.
  bool transferEncoding = false;
};

class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  // Clears both and fills them as the request arrives. Their strings keep their room from one
  // request to the next.
  RequestParser(HttpRequest& request, RequestHead& head);

 private:
  using string_view = boost::beast::string_view;
  using error_code = boost::beast::error_code;

  void on_request_impl(boost::beast::http::verb method, string_view methodText, string_view target,
                       int version, error_code& error) override;
  void on_response_impl(int status, string_view reason, int version, error_code& error) override;
  void on_field_impl(boost::beast::http::field name, string_view nameText, string_view value,
                     error_code& error) override;
  void on_header_impl(error_code& error) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code& error) override;
  std::size_t on_body_impl(string_view body, error_code& error) override;
  void on_chunk_header_impl(std::uint64_t size, string_view extensions, error_code& error) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body,
                                 error_code& error) override;
  void on_finish_impl(error_code& error) override;

  HttpRequest& request_;
  RequestHead& head_;
};

}  // namespace korvana::service
