// Whatever arrives, the service answers with a 4xx (or drops the connection) and keeps going.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "service/api/TextLimits.h"
#include "tests/service/RawHttp.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// Does not ask for the connection to be closed, so through Exchange it suits cases where the
// service itself hangs up, as when a cap is reached. Otherwise the read would wait for its time
// limit.
const std::string kListRequest = "GET /tasks?price= HTTP/1.1\r\nHost: t\r\n\r\n";

// The tests start the service themselves, so that limits and releaseFolder can be set beforehand.
// Many end with ExpectAlive: a correct refusal is not enough if the service stops answering
// afterwards.
class RobustnessTest : public ServiceFixture {
 protected:
  // Slots come free once the service has seen connections close: asks until it answers.
  int StatusOnceFree() {
    std::string answer;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Status starts at 0, so at least one request goes out. On a timeout the last status is
    // returned, and the failed expectation shows what the service kept answering.
    while (status != 200 && std::chrono::steady_clock::now() < deadline) {
      status = HttpGet(api + "/tasks?price=", answer);
      if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
  }
  // The service still answers an ordinary request.
  void ExpectAlive() {
    std::string answer;
    EXPECT_EQ(HttpGet(api + "/tasks?price=", answer), 200);
  }
  // A request whose header never ends is dropped unanswered within 20 s.
  void ExpectHalfSentRequestDropped() {
    Socket socket = RawHttp::Connect(apiHostPort);
    ASSERT_TRUE(socket.IsOpen());
    RawHttp::Send(socket, "GET /tasks?price= HTTP/1.1\r\n");  // and never the rest
    bool closedByService = false;
    // An empty answer alone proves little, since our own 20 s receive limit gives one too;
    // closedByService tells the two apart.
    EXPECT_EQ(RawHttp::ReadToEnd(socket, &closedByService), "");
    EXPECT_TRUE(closedByService) << "the connection was still open after 20 s";
    socket.Close();
  }
  // The status of one request sent from a local address of 127.0.0.0/8, as another peer would.
  int StatusFrom(const std::string& address, const std::string& request) {
    Socket socket = RawHttp::Connect(apiHostPort, address);
    // -1 means that no connection came about, distinct from the 0 that StatusOf gives when no
    // answer arrived.
    if (!socket.IsOpen()) return -1;
    RawHttp::Send(socket, request);
    const int status = RawHttp::StatusOf(RawHttp::ReadToEnd(socket));
    socket.Close();
    return status;
  }
  // Each header passed in must end with its own line break; the blank line is added here. No
  // Content-Length is added, so a caller can announce a length that differs from the body, or
  // none.
  std::string Post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n" + headers + "\r\n" +
           body;
  }
  static std::string Chunked(std::size_t chunks, std::size_t chunkSize) {
    std::string body;
    char header[32];
    for (std::size_t i = 0; i < chunks; ++i) {
      // Chunk sizes are written in hexadecimal: 4096 becomes "1000". The chunk of size 0 added at
      // the end closes the body.
      std::snprintf(header, sizeof header, "%zx\r\n", chunkSize);
      body += header;
      body += std::string(chunkSize, 'a');
      body += "\r\n";
    }
    return body + "0\r\n\r\n";
  }
};

TEST_P(RobustnessTest, UnknownPathsAre404AndWrongMethods405) {
  StartService();
  std::string answer;
  EXPECT_EQ(HttpGet(api + "/", answer), 404);
  EXPECT_EQ(HttpGet(api + "/users", answer), 404);
  // Paths are matched with their case, so /TASKS is not /tasks.
  EXPECT_EQ(HttpGet(api + "/TASKS?price=", answer), 404);
  EXPECT_EQ(HttpGet(api + "/version.xml", answer), 404) << "the API is not the update server";
  EXPECT_EQ(HttpPost(api + "/tasks", ""), 405);
  EXPECT_EQ(HttpGet(api + "/chat", answer), 405);
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(
                apiHostPort, "DELETE /task?id=1 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")),
            405);
  ExpectAlive();
}

TEST_P(RobustnessTest, MalformedParametersAre400) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  const std::string publish = api + "/task?token=" + member.token;
  std::string answer;
  // %zz has no hex digits and %4 breaks off after one. The id below has 20 nines and exceeds even
  // an unsigned 64-bit number, which ends at about 1.8 times 10 to the 19th, so it must not wrap
  // round to some valid id.
  EXPECT_EQ(HttpGet(api + "/tasks?price=%zz", answer), 400);
  EXPECT_EQ(HttpGet(api + "/tasks?price=%4", answer), 400);
  EXPECT_EQ(HttpGet(api + "/user?id=99999999999999999999", answer), 400);
  EXPECT_EQ(HttpGet(api + "/user", answer), 400);
  struct Case {
    const char* what;
    std::string body;
  };
  // The bytes FF and FE never occur in UTF-8, and C0 AF is a two-byte spelling of "/", which UTF-8
  // allows only as the single byte 2F.
  const Case cases[] = {
      {"a lone percent sign", "price=1&note=50%"},
      {"bytes that are not UTF-8", "price=1&note=%ff%fe"},
      {"a zero byte", "price=1&note=a%00b"},
      {"a control character", "price=1&note=a%01b"},
      {"an overlong encoding", "price=1&note=%c0%af"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpPost(publish, c.body), 400) << c.what;
  // The lambda lets the status check and the fetch stand in one expression. It uses EXPECT because
  // ASSERT returns without a value and would not compile in a lambda that returns a string.
  const auto tasks = ReadTaskList([&] {
    EXPECT_EQ(HttpGet(api + "/tasks?price=", answer), 200);
    return answer;
  }());
  ASSERT_TRUE(tasks);
  EXPECT_TRUE(tasks->empty()) << "nothing malformed was stored";
}

TEST_P(RobustnessTest, BrokenRequestsGet4xxAnswers) {
  StartService();
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(apiHostPort, "HELLO\r\n\r\n")), 400);
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(
                apiHostPort, "GET /tasks HTTP/1.1\r\nHost: t\r\nBad Header\r\n\r\n")),
            400);
  // Well formed apart from its 64 KiB, so the size alone can be the reason for the 431.
  const std::string hugeHeader = "X-Filler: " + std::string(64 * 1024, 'x') + "\r\n";
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(
                apiHostPort, "GET /tasks HTTP/1.1\r\nHost: t\r\n" + hugeHeader + "\r\n")),
            431);
  ExpectAlive();
}

TEST_P(RobustnessTest, BodiesOverTheLimitAre413AlsoWhenChunked) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  const std::string path = "/task?token=" + member.token;
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  // Announced too long: refused before a byte of the body is read.
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(
                apiHostPort, Post(path, form + "Content-Length: 2000000\r\n", ""))),
            413);
  // Chunked, so the length is only known while reading: 1.25 MiB in 4 KiB chunks.
  EXPECT_EQ(
      RawHttp::StatusOf(RawHttp::Exchange(
          apiHostPort, Post(path, form + "Transfer-Encoding: chunked\r\n", Chunked(320, 4096)))),
      413);
  // A chunked body within the limit is read and stored like any other.
  std::string chunked = "6\r\nprice=\r\n";
  // The size "e" is 14, the length of "7&note=chunked". The break between the chunks falls inside
  // the price field, so the service must join them before it reads the form: price 7, note
  // "chunked".
  chunked += "e\r\n7&note=chunked\r\n0\r\n\r\n";
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(
                apiHostPort, Post(path, form + "Transfer-Encoding: chunked\r\n", chunked))),
            200);
  std::string answer;
  ASSERT_EQ(HttpGet(api + "/tasks?price=7", answer), 200);
  const auto tasks = ReadTaskList(answer);
  ASSERT_TRUE(tasks && tasks->size() == 1);
  EXPECT_EQ(tasks->front().note, u"chunked");
}

// HTTP clients may hold a large body back until the server agrees to take it.
TEST_P(RobustnessTest, ABodyAnnouncedWithExpectContinueIsInvitedAndRead) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  // The note is exactly TextLimits::kNote characters of plain ASCII; the check at the end shows
  // that the longest note is stored uncut.
  const std::string body = "price=8&note=" + std::string(TextLimits::kNote, 'x');
  Socket socket = RawHttp::Connect(apiHostPort);
  ASSERT_TRUE(socket.IsOpen());
  // Only the header goes out here. The body waits until the service has sent its interim answer.
  RawHttp::Send(
      socket,
      Post("/task?token=" + member.token,
           "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", ""));
  // ReadUntil stops at the blank line, so the final answer stays in the socket. ReadToEnd then
  // starts at its status line, where StatusOf expects it.
  EXPECT_EQ(RawHttp::ReadUntil(socket, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  RawHttp::Send(socket, body);
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::ReadToEnd(socket)), 200);
  socket.Close();
  std::string answer;
  ASSERT_EQ(HttpGet(api + "/tasks?price=8", answer), 200);
  const auto tasks = ReadTaskList(answer);
  ASSERT_TRUE(tasks && tasks->size() == 1);
  EXPECT_EQ(tasks->front().note.size(), TextLimits::kNote);
}

TEST_P(RobustnessTest, TheClientsOversizedPostIsNotAccepted) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  // 2 shifted left by 20 is 2097152 bytes, or 2 MiB.
  const std::string note(2u << 20, 'n');
  const int status = HttpPost(api + "/task?token=" + member.token, "price=1&note=" + note);
  // The service may hang up while the client is still sending, and the client may then never see
  // the 413, so 0 is accepted as well.
  EXPECT_TRUE(status == 413 || status == 0) << status;
  ExpectAlive();
}

TEST_P(RobustnessTest, ASilentClientIsDroppedAfterTheReadTimeLimit) {
  // Far below the 20 s that the helper waits, so a dropped connection is clearly the service's
  // doing.
  limits.readTimeout = std::chrono::milliseconds(200);
  StartService();
  ExpectHalfSentRequestDropped();
  ExpectAlive();
}

// A header must be complete soon; the body after it has the longer time.
TEST_P(RobustnessTest, AHeaderHasAShortDeadlineAndItsBodyTheLongerOne) {
  // Only the header's limit is shortened; the limit for the whole request stays as it was, which
  // the second half relies on.
  limits.headerTimeout = std::chrono::milliseconds(300);
  StartService();
  ExpectHalfSentRequestDropped();  // long before the 30 s the whole request may take
  const TestMember member = NewMember(u"13800000001");
  const std::string body = "price=5&note=slow";
  Socket slow = RawHttp::Connect(apiHostPort);
  ASSERT_TRUE(slow.IsOpen());
  RawHttp::Send(slow, Post("/task?token=" + member.token,
                           "Content-Length: " + std::to_string(body.size()) + "\r\n", ""));
  // Twice the header limit. A service that kept applying that limit after the header had arrived
  // would drop the request before its body is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  RawHttp::Send(slow, body);
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::ReadToEnd(slow)), 200);
  slow.Close();
}

// Half-sent requests from five addresses, each at its cap, leave room for everyone else.
TEST_P(RobustnessTest, AMembersRequestIsServedWhile1000SlowConnectionsAreOpen) {
  StartService();
  const std::string listAndClose =
      "GET /tasks?price= HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
  // Owns the sockets, so that all of them stay open until the checks below are done; clearing it
  // earlier would free the slots.
  std::vector<Socket> slow;
  for (int address = 2; address <= 6; ++address) {
    for (int i = 0; i < limits.maxConnectionsPerPeer; ++i) {
      Socket socket = RawHttp::Connect(apiHostPort, "127.0.0." + std::to_string(address));
      ASSERT_TRUE(socket.IsOpen());
      // The blank line is left out, so the header stays unfinished and the connection keeps its
      // slot.
      RawHttp::Send(socket, "GET /tasks?price= HTTP/1.1\r\nHost: t\r\n");
      slow.push_back(std::move(socket));
    }
  }
  EXPECT_EQ(StatusFrom("127.0.0.2", listAndClose), 503) << "that address is at its cap";
  // No connection from this address is open, so only a limit shared by all peers could stop it.
  EXPECT_EQ(StatusFrom("127.0.0.9", listAndClose), 200);
  ExpectAlive();
  slow.clear();
}

// RFC 9112 6.3: without chunked as the last coding the body's end is unknown; the bytes after
// the header must not be answered as a request of their own.
TEST_P(RobustnessTest, ATransferCodingNotEndingInChunkedIs400AndCloses) {
  StartService();
  // A complete request placed where the body would be. A service that took the body to be empty
  // would answer it as a second request.
  const std::string smuggled = "GET /tasks?price= HTTP/1.1\r\nHost: t\r\n\r\n";
  // The first has chunked but not last, the second only ends in the same letters, and the third
  // lacks it altogether.
  for (const std::string coding : {"chunked, gzip", "xchunked", "identity"}) {
    const std::string answers = RawHttp::Exchange(
        apiHostPort,
        "POST /chat HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: " + coding + "\r\n\r\n" + smuggled);
    EXPECT_EQ(RawHttp::StatusOf(answers), 400) << coding;
    // The request did not ask for this header, so it is the service's own decision to close.
    EXPECT_NE(answers.find("Connection: close"), std::string::npos) << coding;
    // The search starts at 1 to skip the status line of the first answer at position 0.
    EXPECT_EQ(answers.find("HTTP/1.1", 1), std::string::npos) << coding << ": a second answer";
  }
  ExpectAlive();
}

// Bodies being read count towards the bytes one peer may have the service hold.
TEST_P(RobustnessTest, ABodyBeyondAPeersShareOfHeldBytesIs503) {
  // "price=1&note=" adds 13 bytes, so the two bodies below have 5013 and 3013 bytes, one on either
  // side of this limit.
  limits.maxHeldBytesPerPeer = 4096;
  StartService();
  const TestMember member = NewMember(u"13800000001");
  const auto publishing = [&](std::size_t noteBytes) {
    const std::string body = "price=1&note=" + std::string(noteBytes, 'n');
    return RawHttp::StatusOf(RawHttp::Exchange(
        apiHostPort, Post("/task?token=" + member.token,
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n",
                          body)));
  };
  EXPECT_EQ(publishing(5000), 503);
  // Also shows that the refused body is no longer counted: 5013 bytes still held would leave no
  // room for this one.
  EXPECT_EQ(publishing(3000), 200);
}

// A port at its cap answers 503 until connections end; the other port is not affected.
TEST_P(RobustnessTest, ConnectionsBeyondAPortsCapAre503UntilOthersEnd) {
  // The two sockets below never send anything; an open connection takes a slot even when it is
  // idle.
  limits.maxConnections = 2;
  StartService();
  Socket first = RawHttp::Connect(apiHostPort);
  Socket second = RawHttp::Connect(apiHostPort);
  ASSERT_TRUE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(apiHostPort, kListRequest)), 503);
  std::string answer;
  EXPECT_EQ(HttpGet(update + "/version.xml", answer), 200) << "the update port has its own cap";
  first.Close();
  second.Close();
  // The service notices the closed connections a little later, so the request is repeated until a
  // slot is free.
  EXPECT_EQ(StatusOnceFree(), 200);
}

// One peer at its cap cannot lock out another.
TEST_P(RobustnessTest, OnePeerCannotTakeEverySlot) {
  limits.maxConnectionsPerPeer = 2;
  StartService();
  Socket first = RawHttp::Connect(apiHostPort);
  Socket second = RawHttp::Connect(apiHostPort);
  ASSERT_TRUE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::Exchange(apiHostPort, kListRequest)), 503);
  Socket other = RawHttp::Connect(apiHostPort, "127.0.0.2");
  ASSERT_TRUE(other.IsOpen()) << "127.0.0.2 is a loopback address on Linux";
  RawHttp::Send(other, "GET /tasks?price= HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(RawHttp::StatusOf(RawHttp::ReadToEnd(other)), 200);
  other.Close();
  first.Close();
  second.Close();
  EXPECT_EQ(StatusOnceFree(), 200);
}

// HEAD never carries body bytes, so an answer pipelined after it is read from its first byte.
TEST_P(RobustnessTest, HeadAnswersCarryNoBody) {
  releaseFolder = folder / "release";
  std::filesystem::create_directories(releaseFolder / "files");
  // Only main.exe is put into the folder, yet /version.xml is expected to answer 200 below.
  std::ofstream(releaseFolder / "files" / "main.exe", std::ios::binary) << std::string(70000, 'p');
  StartService();
  struct Case {
    std::string hostPort;
    std::string path;
    int headStatus;
    std::string length;  // Content-Length of the HEAD answer, when it must be that of the GET
  };
  // RawHttp::Connect takes HOST:PORT, so the scheme is cut off.
  const std::string updateHostPort = update.substr(std::string("http://").size());
  const Case cases[] = {
      {apiHostPort, "/tasks?price=", 405, ""},
      {apiHostPort, "/get-message?token=x", 405, ""},
      {apiHostPort, "/nowhere", 404, ""},
      {updateHostPort, "/version.xml", 200, ""},
      {updateHostPort, "/files/main.exe", 200, "70000"},
  };
  for (const Case& c : cases) {
    // Both requests go out in one piece. The HEAD leaves the connection open and the GET asks to
    // close it, which ends the read in Exchange.
    const std::string answers = RawHttp::Exchange(
        c.hostPort, "HEAD " + c.path + " HTTP/1.1\r\nHost: t\r\n\r\n" + "GET " + c.path +
                        " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(RawHttp::StatusOf(answers), c.headStatus) << c.path;
    const std::size_t end = answers.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.path;
    // Right after the blank line of the HEAD answer the nine characters "HTTP/1.1 " of the GET
    // answer must begin; a body, even an error text, would stand there instead.
    EXPECT_EQ(answers.compare(end + 4, 9, "HTTP/1.1 "), 0)
        << c.path << ": the next answer does not follow the head directly";
    if (!c.length.empty()) {
      // The length must be that of the file although no body is sent, so a client can learn the
      // size from HEAD.
      EXPECT_NE(answers.substr(0, end).find("Content-Length: " + c.length), std::string::npos)
          << c.path;
    }
  }
}

TEST_P(RobustnessTest, ADatabaseFromANewerServiceIsLeftAlone) {
  StartService();
  StopService();
  ExecuteSql(Sql("PRAGMA user_version=99", "UPDATE schema_version SET version = 99"));
  EXPECT_THROW(StartService(), std::runtime_error);
  // The failed start must leave the stored version as it was.
  EXPECT_EQ(QueryColumn(Sql("PRAGMA user_version", "SELECT version FROM schema_version")),
            std::vector<std::string>{"99"});
}

// Text that is not UTF-8 (or holds a zero byte) is refused with 400 wherever it arrives, on
// every engine alike, although SQLite would store it and PostgreSQL would fail: the service keeps
// only text it can send back.
TEST_P(RobustnessTest, TextThatIsNotUtf8IsRefusedInEveryField) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  const TestMember other = NewMember(u"13800000002");
  // One good task and one good item exist before the bad requests, so the end of the test can show
  // that nothing was added and nothing overwritten.
  const std::u16string task = Publish(member, u"1", u"plain");
  ASSERT_EQ(Status(api::AddTaskItem(api, member.token, task)), 200);
  const auto items = ReadTaskItemList(Answer(api::ListTaskItems(api, member.token, 0)));
  ASSERT_TRUE(items && items->size() == 1);
  const std::string item = WideToUtf8(items->front().id);
  const std::string token = member.token;
  const std::string receiver = WideToUtf8(other.id);
  const std::string relate = WideToUtf8(task);

  struct Encoding {
    const char* what;
    std::string text;  // as it stands in the request: escaped with %, or raw bytes
  };
  // E0 80 AF is a three-byte "/", ED A0 80 is the surrogate U+D800, E4 B8 lacks its third byte,
  // and F4 90 80 80 would be U+110000, one past the last code point. The raw zero byte needs its
  // explicit length of 3, since a plain literal would end at the zero.
  const Encoding encodings[] = {
      {"a zero byte", "a%00b"},
      {"a raw zero byte", std::string("a\0b", 3)},
      {"an overlong encoding", "%e0%80%af"},
      {"a lone surrogate", "%ed%a0%80"},
      {"a sequence cut off", "a%e4%b8"},
      {"a raw sequence cut off", "a\xe4\xb8"},
      {"beyond U+10FFFF", "%f4%90%80%80"},
  };
  // Each send puts the text into one field and fills in the others normally, so that the 400
  // points at the field under test.
  struct Field {
    const char* what;
    std::function<int(const std::string&)> send;
    bool inQuery = false;  // raw bytes cannot stand in a request line
  };
  std::string answer;
  const Field fields[] = {
      {"a requirement text",
       [&](const std::string& text) {
         return HttpPost(api + "/task?token=" + token, "price=1&note=" + text);
       }},
      {"a price",
       [&](const std::string& text) {
         return HttpPost(api + "/task?token=" + token, "price=" + text + "&note=n");
       }},
      {"an item's note",
       [&](const std::string& text) {
         return HttpPost(api + "/task-item/update?token=" + token + "&id=" + item,
                         "price=1&note=" + text);
       }},
      {"a chat message",
       [&](const std::string& text) {
         return HttpPost(api + "/chat?token=" + token,
                         "Content=" + text + "&Receiver=" + receiver + "&RelateTask=" + relate);
       }},
      {"a QQ number",
       [&](const std::string& text) {
         return HttpPost(api + "/user",
                         "username=13800000003&password=secret1&qq=" + text + "&shopurl=u");
       }},
      {"a shop URL",
       [&](const std::string& text) {
         return HttpPost(api + "/user",
                         "username=13800000003&password=secret1&qq=1&shopurl=" + text);
       }},
      {"a password at sign-up",
       [&](const std::string& text) {
         return HttpPost(api + "/user",
                         "username=13800000003&password=secret" + text + "&qq=1&shopurl=u");
       }},
      {"an account at log-in",
       [&](const std::string& text) {
         return HttpGet(api + "/user?username=" + text + "&password=secret", answer);
       },
       true},
      {"a price filter",
       [&](const std::string& text) { return HttpGet(api + "/tasks?price=" + text, answer); },
       true},
  };
  for (const Field& field : fields) {
    for (const Encoding& encoding : encodings) {
      // The raw encodings are the ones without a percent sign. They are skipped for the two query
      // fields, which leaves 7 fields with 7 encodings and 2 fields with 5: 59 requests.
      if (field.inQuery && encoding.text.find('%') == std::string::npos) continue;
      EXPECT_EQ(field.send(encoding.text), 400) << field.what << ": " << encoding.what;
    }
  }
  const auto hall = ReadTaskList(Answer(api::ListTasks(api, u"")));
  ASSERT_TRUE(hall);
  EXPECT_EQ(hall->size(), 1u) << "no task stored";
  // This member is the receiver in the chat cases, so a stored message would turn up here.
  EXPECT_TRUE(ReadChatMessageList(Answer(api::GetMessages(api, other.token))).value().empty());
  EXPECT_EQ(ReadTaskItemList(Answer(api::ListTaskItems(api, member.token, 0)))->front().note,
            u"plain");
  // The sign-up cases all use this account; had one gone through with its password secret1, this
  // log-in would succeed.
  EXPECT_EQ(Status(api::LogIn(api, u"13800000003", u"secret1")), 403) << "no member signed up";
}

// A suite of its own because it depends on a database file in the folder, so it is instantiated
// for SQLite alone.
class SqliteRobustnessTest : public ServiceFixture {};

TEST_P(SqliteRobustnessTest, AFileThatIsNoDatabaseStopsTheStart) {
  {
    // The inner block closes the stream, so the bytes are on disk before the service opens the
    // file.
    std::ofstream file(folder / "service.db", std::ios::binary);
    // A SQLite file starts with a fixed text, which a run of x does not match; an empty file would
    // not do, as SQLite takes that for a new database.
    file << std::string(4096, 'x');
  }
  EXPECT_THROW(StartService(), std::exception);
}

KORVANA_ON_EVERY_ENGINE(RobustnessTest);
// TEST_P tests do not run until their suite is instantiated, so a new suite in this file needs a
// line like these too.
INSTANTIATE_TEST_SUITE_P(Engines, SqliteRobustnessTest, ::testing::Values(TestEngine::Sqlite),
                         TestEngineName);

}  // namespace
}  // namespace korvana::service::test
