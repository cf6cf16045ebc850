// What the connection learns of a request: its target and body, and of its header fields only
// the last X-Forwarded-For, an Expect: 100-continue and whether any Transfer-Encoding came.

#include "service/http/RequestParser.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <string>

namespace korvana::service::test {
namespace {

// What one parse leaves behind; complete is true only when there was no error and the whole
// message, body included, was read.
struct Parsed {
  bool complete = false;
  HttpRequest request;
  RequestHead head;
};

Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  // The parser fills these two objects through references, so they must outlive it; here both
  // belong to the result that is returned.
  RequestParser parser(parsed.request, parsed.head);
  // By default a Beast parser stops after the header even when more bytes are at hand. Eager, it
  // carries on into the body, so the single put below can finish the message.
  parser.eager(true);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(bytes), error);
  parsed.complete = !error && parser.is_done();
  return parsed;
}

TEST(RequestParserTest, KeepsOnlyTheFieldsTheConnectionActsOn) {
  struct Case {
    const char* fields;
    const char* forwardedFor;
    bool expectsContinue;
    bool transferEncoding;
  };
  // The first rows vary case and spacing, and the value must come out trimmed. With two
  // X-Forwarded-For fields the last one wins. The near misses differ by one letter (same length),
  // a suffix, a missing prefix or underscores, so a match on length or on part of the name would
  // fail. The Expect value ignores case too, and other values do not count.
  const Case cases[] = {
      {"X-Forwarded-For: 203.0.113.5\r\n", "203.0.113.5", false, false},
      {"x-forwarded-for: 203.0.113.5\r\n", "203.0.113.5", false, false},
      {"X-FORWARDED-FOR:203.0.113.5 \r\n", "203.0.113.5", false, false},
      {"X-Forwarded-For: 198.51.100.1\r\nAccept: */*\r\nX-Forwarded-For: 203.0.113.5\r\n",
       "203.0.113.5", false, false},
      {"X-Forwarded-Fox: 203.0.113.5\r\n", "", false, false},
      {"X-Forwarded-For-Me: 203.0.113.5\r\n", "", false, false},
      {"Forwarded-For: 203.0.113.5\r\n", "", false, false},
      {"X_Forwarded_For: 203.0.113.5\r\n", "", false, false},
      {"Expect: 100-continue\r\n", "", true, false},
      {"Expect: 100-CONTINUE\r\n", "", true, false},
      {"Expect: something-else\r\n", "", false, false},
      {"Transfer-Encoding: chunked\r\n", "", false, true},
  };
  for (const Case& c : cases) {
    const std::string fields = c.fields;
    // The body must be framed to suit the fields: a chunked case sends "abc" as one chunk of 3 and
    // a closing chunk of 0, the others announce Content-Length 3. Either way the parser must
    // deliver "abc".
    const bool chunked = fields.find("chunked") != std::string::npos;
    const Parsed parsed =
        Parse("POST /task?token=t HTTP/1.1\r\nHost: h\r\n" + fields +
              (chunked ? "\r\n3\r\nabc\r\n0\r\n\r\n" : "Content-Length: 3\r\n\r\nabc"));
    ASSERT_TRUE(parsed.complete) << fields;
    EXPECT_EQ(parsed.head.forwardedFor, c.forwardedFor) << fields;
    EXPECT_EQ(parsed.head.expectsContinue, c.expectsContinue) << fields;
    EXPECT_EQ(parsed.head.transferEncoding, c.transferEncoding) << fields;
    EXPECT_EQ(parsed.head.verb, boost::beast::http::verb::post) << fields;
    EXPECT_EQ(parsed.request.target, "/task?token=t") << fields;
    EXPECT_EQ(parsed.request.body, "abc") << fields;
  }
}

// A connection parses each request into the same request and head: nothing of the one before
// may show in the next.
TEST(RequestParserTest, ANewRequestStartsFromNothing) {
  // Shared by both parsers below, as on a kept-open connection.
  HttpRequest request;
  RequestHead head;
  boost::beast::error_code error;
  {
    RequestParser first(request, head);
    first.eager(true);
    // This request sets every field that the second one leaves out, and uses another method and
    // version, so any leftover would show.
    first.put(boost::asio::buffer(std::string(
                  "POST /a HTTP/1.0\r\nX-Forwarded-For: 203.0.113.5\r\nExpect: 100-continue\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")),
              error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(request.body, "ab");
    // Beast writes the version as major times ten plus minor: HTTP/1.0 is 10 and HTTP/1.1 is 11.
    ASSERT_EQ(head.version, 10u);
  }
  // Needs no eager mode: a GET without a length or coding has no body, so the message is done when
  // its header ends.
  RequestParser second(request, head);
  second.put(boost::asio::buffer(std::string("GET /b HTTP/1.1\r\n\r\n")), error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_TRUE(second.is_done());
  EXPECT_EQ(request.target, "/b");
  EXPECT_EQ(request.body, "");
  EXPECT_EQ(head.verb, boost::beast::http::verb::get);
  EXPECT_EQ(head.version, 11u);
  EXPECT_EQ(head.forwardedFor, "");
  EXPECT_FALSE(head.expectsContinue);
  EXPECT_FALSE(head.transferEncoding);
}

}  // namespace
}  // namespace korvana::service::test
