// A scriptable HTTP/1.1 server on loopback for media faults: it serves the files
// of a folder and texts set by the test, and answers chosen paths badly.
//
//   FaultHttpServer server(hlsVod().parent_path());
//   server.setRule("/index2.ts", FaultRule::withStatus(404));
//   server.setRule("/index1.ts", FaultRule::after(Fault::kStallAfter, 1000));
//   server.setText("/self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n");
//   std::string url = server.url("/index.m3u8");
//   int fetched = server.requests("/self.m3u8");
//
// A rule holds for every request of its path (the query string is not part of
// the path) until it is replaced. Byte positions are those of the whole
// resource, also under a range request. Faults that hold a connection open
// (never answer, hang, stall, a longer length held open, endless body) hold it
// until the client goes or the server is destroyed, or for `holdMs` when a rule
// sets it (then the server closes it, as a server's own time-out would); what
// the client sends meanwhile is read and left unanswered. Other connections are
// answered all along. The destructor ends every connection and joins its
// threads. Content types follow the extension (.m3u8, .ts, .mp4, .m4a, .flv,
// .key); anything else is application/octet-stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelvo::testing {

enum class Fault {
  kNone,
  kTruncate,          // the full Content-Length, then only `bytes` of the body and the connection closed
  kCorrupt,           // the body with the bytes in [corruptFrom, corruptFrom + corruptLength) inverted
  kEmpty,             // 200 with an empty body
  kHtml,              // 200 with an HTML page in place of the resource
  kStatus,            // `status` with a short text body
  kNeverAnswer,       // the request is read and never answered
  kHangAfterHeaders,  // the headers of a full answer, then nothing
  kStallAfter,        // the headers and `bytes` of the body, then nothing
  kReset,             // the headers and `bytes` of the body, then a TCP reset
  kWrongLength,       // Content-Length is the real length plus `lengthDelta`; the real body, then closed
  kLengthOverstated,  // 200, also to a range request, with Content-Length the real length plus
                      // `lengthDelta`; the real body, then nothing
  kEndless,           // the resource, then `repeat` again and again without end (no Content-Length)
  kSlow,              // the whole answer, `delayMs` after the request came
};

struct FaultRule {
  Fault fault = Fault::kNone;
  int status = 200;
  int64_t bytes = 0;
  int64_t corruptFrom = 0;
  int64_t corruptLength = 0;
  int64_t lengthDelta = 0;
  int64_t delayMs = 0;
  int64_t holdMs = 0;  // how long a held connection stays open; 0: until the client goes
  std::string repeat;

  static FaultRule of(Fault fault) {
    FaultRule rule;
    rule.fault = fault;
    return rule;
  }
  static FaultRule withStatus(int status) {
    FaultRule rule = of(Fault::kStatus);
    rule.status = status;
    return rule;
  }
  // kTruncate, kStallAfter or kReset after `bytes` of the body.
  static FaultRule after(Fault fault, int64_t bytes) {
    FaultRule rule = of(fault);
    rule.bytes = bytes;
    return rule;
  }
  static FaultRule corrupt(int64_t from, int64_t length) {
    FaultRule rule = of(Fault::kCorrupt);
    rule.corruptFrom = from;
    rule.corruptLength = length;
    return rule;
  }
  // kWrongLength or kLengthOverstated.
  static FaultRule wrongLength(int64_t delta, Fault fault = Fault::kWrongLength) {
    FaultRule rule = of(fault);
    rule.lengthDelta = delta;
    return rule;
  }
  static FaultRule slow(int64_t delayMs) {
    FaultRule rule = of(Fault::kSlow);
    rule.delayMs = delayMs;
    return rule;
  }
  static FaultRule endless(std::string repeat) {
    FaultRule rule = of(Fault::kEndless);
    rule.repeat = std::move(repeat);
    return rule;
  }
  // This rule with its held connection closed after `ms`.
  FaultRule heldFor(int64_t ms) const {
    FaultRule rule = *this;
    rule.holdMs = ms;
    return rule;
  }
};

class FaultHttpServer {
 public:
  // An empty root serves only the texts set with setText.
  explicit FaultHttpServer(std::filesystem::path root = {});
  ~FaultHttpServer();
  FaultHttpServer(const FaultHttpServer&) = delete;
  FaultHttpServer& operator=(const FaultHttpServer&) = delete;

  // Serves `text` at `path` (which starts with '/'), before any file of the root.
  void setText(const std::string& path, std::string text);
  void setRule(const std::string& path, FaultRule rule);

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by path.
  std::string url(std::string_view path) const;
  // Requests received for path so far, and connections accepted in all.
  int requests(const std::string& path) const;
  int connections() const;

 private:
  struct Resource {
    bool found = false;
    std::string body;
    std::string contentType;
  };

  void acceptLoop();
  void serve(int connection);
  // Answers one request; false when the connection is to be closed.
  bool answer(int connection, const std::string& request);
  Resource resource(const std::string& path) const;
  FaultRule ruleFor(const std::string& path) const;
  // Holds the connection until the client closes it, the server stops or
  // `holdMs` (when not 0) have passed.
  void hold(int connection, int64_t holdMs) const;
  bool sendAll(int connection, std::string_view data) const;
  bool stopping() const { return stop_.load(std::memory_order_acquire); }

  std::filesystem::path root_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, FaultRule> rules_;
  std::map<std::string, int> requests_;
  int connections_ = 0;
  std::vector<std::thread> connectionThreads_;  // one per connection, joined by the destructor
  std::thread acceptThread_;                     // accepts until the destructor stops and joins it
};

}  // namespace kelvo::testing
