// The fault HTTP server answers each path as its rule says.
#include "kelvo_testing/fault_http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "kelvo_testing/temporary_directory.h"
#include "kelvo_testing/files.h"

namespace kelvo::testing {
namespace {

// What came back for one request within a short wait, and how the connection ended.
struct Exchange {
  // Everything received, with the status line and headers in front of the body.
  std::string raw;
  // kSilent also stands for a failed connect or send, and for a reply cut off at the wanted size,
  // since those leave the default in place.
  enum class End { kClosed, kReset, kSilent } end = End::kSilent;

  std::string body() const { return raw.substr(std::min(raw.size(), raw.find("\r\n\r\n") + 4)); }
  bool has(const std::string& text) const { return raw.find(text) != std::string::npos; }
};

// Sends one request on a fresh connection and reads until the peer closes, nothing arrives for 300
// ms, or `enough` bytes are in. The wait applies to each recv, so a slow but steady reply may take
// longer in total.
Exchange exchange(uint16_t port, const std::string& request, size_t enough = 1 << 20) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval wait{0, 300 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Exchange result;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        result.raw.append(buffer, static_cast<size_t>(n));
        if (result.raw.size() >= enough) break;
        continue;
      }
      // 0 is an orderly close and ECONNRESET an abrupt one; a receive timeout falls to kSilent.
      // This is how the tests tell a truncated reply from a reset or a stalled one.
      result.end = n == 0 ? Exchange::End::kClosed
                   : errno == ECONNRESET ? Exchange::End::kReset
                                         : Exchange::End::kSilent;
      break;
    }
  }
  ::close(fd);
  return result;
}

// HTTP/1.0 has the connection end with the reply, so a normal answer shows as kClosed. The query
// must not keep a rule from matching its path. Each header in extra needs its own line ending.
std::string get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + "?query=1 HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// A client connection kept open across requests.
class Connection {
 public:
  explicit Connection(uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only remembered; send then returns false and the test's assertion
    // reports it.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool send(const std::string& request) {
    return connected_ && ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  // Receives until `bytes` came in all, the peer closed, or `wait` passed without data.
  std::string receive(size_t bytes, std::chrono::milliseconds wait) {
    // Splits the wait into seconds and microseconds: 500 ms becomes 0 and 500000, 5 s becomes 5
    // and 0. Both zero would mean no timeout at all.
    timeval limit{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string got;
    char buffer[65536];
    // With std::string::npos for bytes this bound is out of reach, so only a close, an error or
    // silence ends the loop.
    while (got.size() < bytes) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        // True only for an orderly close; a timeout or an error sets it to false.
        closedByPeer_ = n == 0;
        break;
      }
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  bool closedByPeer() const { return closedByPeer_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closedByPeer_ = false;
};

TEST(FaultHttpServer, AnswersEachPathAsItsRuleSays) {
  TemporaryDirectory root("fault-server");
  // 20 bytes, the base of the lengths in the table: cut after 10, the reply still announces 20,
  // and an excess of 5 announces 25.
  const std::string content = "0123456789abcdefghij";
  writeFile(root.path() / "file.ts", content);
  FaultHttpServer server(root.path());
  using End = Exchange::End;
  // status is text that must occur somewhere in the reply, so some rows put a header there; body
  // must match exactly. The corrupted row expects the byte at offset 2 with all its bits flipped
  // and the rest unchanged.
  const struct {
    const char* name;
    FaultRule rule;
    std::string extraHeaders;
    std::string status;
    std::string body;
    End end;
  } cases[] = {
      {"whole", {}, "", "200 OK", content, End::kClosed},
      {"a range", {}, "Range: bytes=2-4\r\n", "206", "234", End::kClosed},
      {"a status", FaultRule::withStatus(503), "", "503", "503 Service Unavailable\n", End::kClosed},
      {"empty", FaultRule::of(Fault::kEmpty), "", "200 OK", "", End::kClosed},
      {"truncated", FaultRule::after(Fault::kTruncate, 10), "", "Content-Length: 20", "0123456789", End::kClosed},
      {"corrupted", FaultRule::corrupt(2, 1), "", "200 OK", std::string("01") + static_cast<char>(~'2') + content.substr(3),
       End::kClosed},
      {"stalled", FaultRule::after(Fault::kStallAfter, 10), "", "Content-Length: 20", "0123456789", End::kSilent},
      {"hanging after the headers", FaultRule::of(Fault::kHangAfterHeaders), "", "Content-Length: 20", "", End::kSilent},
      {"reset", FaultRule::after(Fault::kReset, 10), "", "200 OK", "0123456789", End::kReset},
      {"a longer length", FaultRule::wrongLength(5), "", "Content-Length: 25", content, End::kClosed},
      {"slow", FaultRule::slow(50), "", "200 OK", content, End::kClosed},
      {"a longer length, held open", FaultRule::wrongLength(5, Fault::kLengthOverstated), "", "Content-Length: 25",
       content, End::kSilent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row replaces the rule for the same path, so the rows must run one after another.
    server.setRule("/file.ts", c.rule);
    const Exchange reply = exchange(server.port(), get("/file.ts", c.extraHeaders));
    EXPECT_TRUE(reply.has(c.status)) << reply.raw.substr(0, 200);
    EXPECT_EQ(reply.body(), c.body);
    EXPECT_EQ(reply.end, c.end);
  }

  server.setRule("/file.ts", FaultRule::of(Fault::kNeverAnswer));
  EXPECT_TRUE(exchange(server.port(), get("/file.ts")).raw.empty());
  server.setRule("/file.ts", FaultRule::of(Fault::kHtml));
  EXPECT_TRUE(exchange(server.port(), get("/file.ts")).has("Content-Type: text/html"));
  // This path has no file in the root; its text is set directly, and the endless rule then takes
  // over its body.
  server.setText("/list.m3u8", "#EXTM3U\n");
  server.setRule("/list.m3u8", FaultRule::endless("#EXTINF:2,\nx.ts\n"));
  // The size limit ends this exchange, since the body itself would not.
  const Exchange endless = exchange(server.port(), get("/list.m3u8"), 1 << 20);
  EXPECT_GE(endless.raw.size(), size_t{1} << 20) << "a body without end";
  EXPECT_TRUE(endless.has("application/vnd.apple.mpegurl"));
  EXPECT_TRUE(exchange(server.port(), get("/missing.ts")).has("404"));
  // The 12 table rows plus the unanswered and the HTML request make 14; requests for other paths
  // do not count.
  EXPECT_EQ(server.requests("/file.ts"), static_cast<int>(std::size(cases)) + 2) << "counted without the query";
}

TEST(FaultHttpServer, AConnectionHeldOpenAnswersNothingMoreUntilItsHoldEnds) {
  TemporaryDirectory root("fault-server-held");
  const std::string content(30000, 'x');
  writeFile(root.path() / "part.ts", content);
  writeFile(root.path() / "other.ts", "other");
  FaultHttpServer server(root.path());
  const auto hold = std::chrono::milliseconds(3000);
  // The real 30000 bytes plus 100000 give the announced length of 130000 checked below.
  server.setRule("/part.ts", FaultRule::wrongLength(100000, Fault::kLengthOverstated).heldFor(hold.count()));

  Connection held(server.port());
  // Read before the request goes out, so the time measured at the end cannot come out shorter than
  // the hold.
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(held.send("GET /part.ts HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-\r\n\r\n"));
  // Returns after 500 ms of silence, well inside the 3 second hold, so the connection must still
  // be open afterwards.
  const std::string answer = held.receive(std::string::npos, std::chrono::milliseconds(500));
  // rfind from position 0 matches only at the start of the answer.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "the whole resource, not the range";
  EXPECT_NE(answer.find("Content-Length: 130000\r\n"), std::string::npos) << answer.substr(0, 200);
  EXPECT_EQ(answer.find("Content-Range"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), content) << "the real bytes, then nothing";
  EXPECT_FALSE(held.closedByPeer());

  // A request sent on the held connection waits with it; other connections are answered.
  ASSERT_TRUE(held.send("GET /other.ts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  Connection other(server.port());
  ASSERT_TRUE(other.send(get("/other.ts")));
  // This answer arrives while the first connection is still held, which a server handling one
  // connection at a time could not manage.
  EXPECT_NE(other.receive(std::string::npos, std::chrono::seconds(5)).find("\r\n\r\nother"), std::string::npos);

  // The 30 second wait far exceeds the hold, so the return comes from the server's close. The
  // empty result shows that the second request was dropped, not answered late.
  EXPECT_EQ(held.receive(std::string::npos, std::chrono::seconds(30)), "") << "nothing written while held";
  EXPECT_TRUE(held.closedByPeer()) << "closed once the hold ended";
  EXPECT_GE(std::chrono::steady_clock::now() - asked, hold);
}

}  // namespace
}  // namespace kelvo::testing
