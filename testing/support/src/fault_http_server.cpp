// The fault HTTP server: one thread accepting, one per connection.
#include "kelvo_testing/fault_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kelvo_testing/files.h"
#include "kelvo_testing/ports.h"

namespace kelvo::testing {
namespace {

// How often a waiting connection looks at the stop flag.
constexpr int kPollMs = 20;
// Checked in serve before a new chunk is added, so the buffer can pass this limit by up to one
// chunk before the connection is dropped.
constexpr size_t kMaxRequestBytes = 64 * 1024;

// The comparison is case-sensitive: "a.ts" gives video/mp2t, while "a.TS" falls through to the
// generic type.
const char* contentTypeOf(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".m3u8") return "application/vnd.apple.mpegurl";
  if (extension == ".ts") return "video/mp2t";
  if (extension == ".mp4") return "video/mp4";
  if (extension == ".m4a") return "audio/mp4";
  if (extension == ".flv") return "video/x-flv";
  return "application/octet-stream";
}

std::string lowerCase(std::string text) {
  // The unsigned char parameter matters, because std::tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The value of a header (name in lower case) in a request's header block.
std::string headerValue(const std::string& request, const std::string& name) {
  const std::string lower = lowerCase(request);
  // The leading line break makes the name match only at the start of a header line, never inside
  // another header's value. The 3 added below covers that break and the colon.
  const size_t at = lower.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  size_t start = at + name.size() + 3;
  // Relies on serve leaving the line break of the last header in the request, so that header has
  // an end to find too.
  const size_t end = request.find("\r\n", start);
  while (start < end && request[start] == ' ') ++start;
  return request.substr(start, end - start);
}

struct ByteRange {
  int64_t first = 0;
  int64_t last = -1;  // inclusive; -1: to the end
  bool asked = false;
};

// Reads a single range: "bytes=100-199" gives 100 and 199, and "bytes=100-" leaves last at -1. For
// "bytes=-500" strtoll takes the sign as part of the number and finds no dash after it, so asked
// stays false and the whole resource is sent.
ByteRange parseRange(const std::string& value) {
  ByteRange range;
  if (value.rfind("bytes=", 0) != 0) return range;
  const char* text = value.c_str() + 6;
  char* end = nullptr;
  range.first = std::strtoll(text, &end, 10);
  if (end == text || *end != '-') return range;
  range.asked = true;
  if (end[1] != '\0') range.last = std::strtoll(end + 1, nullptr, 10);
  return range;
}

std::string statusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Each line in extra must bring its own line break; the one added at the end is the blank line
// that closes the header block.
std::string head(int status, const char* contentType, const std::string& extra) {
  return "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) + "\r\nServer: kelvo-fault\r\nContent-Type: " +
         contentType + "\r\n" + extra + "\r\n";
}

std::string lengthHeader(int64_t length) { return "Content-Length: " + std::to_string(length) + "\r\n"; }

}  // namespace

FaultHttpServer::FaultHttpServer(std::filesystem::path root) : root_(std::move(root)) {
  listener_ = listenOnLoopback(port_);
  // Started last, since acceptLoop uses listener_ at once.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

FaultHttpServer::~FaultHttpServer() {
  stop_.store(true, std::memory_order_release);
  // With the accepting thread gone, no new entry can appear in connectionThreads_, and nothing
  // uses listener_ when it is closed.
  acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // The threads are moved out so that they can be joined without the lock. A connection still in
    // answer may need mutex_ to finish, and joining it while holding the lock would deadlock.
    threads.swap(connectionThreads_);
  }
  for (std::thread& thread : threads) thread.join();
  ::close(listener_);
}

void FaultHttpServer::setText(const std::string& path, std::string text) {
  std::lock_guard lock(mutex_);
  texts_[path] = std::move(text);
}

// Replaces the path's earlier rule. Each answer works on its own copy, so a change affects later
// requests and not one already being answered.
void FaultHttpServer::setRule(const std::string& path, FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_[path] = std::move(rule);
}

std::string FaultHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Counts are kept under the path without query or fragment, and are raised before any fault
// applies, so requests that never got an answer are included.
int FaultHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

int FaultHttpServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void FaultHttpServer::acceptLoop() {
  while (!stopping()) {
    const int connection = acceptWithin(listener_, std::chrono::milliseconds(kPollMs));
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    ++connections_;
    // Finished threads stay in this list until the destructor joins them.
    connectionThreads_.emplace_back([this, connection] { serve(connection); });
  }
}

// Serves one connection until the client closes, an answer asks for closing or the server stops.
// Bytes after a complete header block stay in the buffer, so requests sent back to back are
// answered in order without another read.
void FaultHttpServer::serve(int connection) {
  std::string buffer;
  bool open = true;
  while (open && !stopping()) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::string request = buffer.substr(0, end + 2);
      buffer.erase(0, end + 4);
      open = answer(connection, request);
      continue;
    }
    pollfd waiting{connection, POLLIN, 0};
    // A timeout only leads back to the loop condition, which is how an idle connection notices the
    // stop flag.
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0 || buffer.size() > kMaxRequestBytes) break;
    buffer.append(chunk, static_cast<size_t>(got));
  }
  ::close(connection);
}

// A text set with setText wins over a file of the same path. The lock covers only the text lookup,
// so a file read does not hold up other connections.
FaultHttpServer::Resource FaultHttpServer::resource(const std::string& path) const {
  Resource found;
  found.contentType = contentTypeOf(path);
  {
    std::lock_guard lock(mutex_);
    const auto text = texts_.find(path);
    if (text != texts_.end()) {
      found.found = true;
      found.body = text->second;
      return found;
    }
  }
  if (root_.empty() || path.find("..") != std::string::npos) return found;
  // The leading slash is cut off because joining root_ with an absolute path would yield that
  // absolute path alone.
  const std::filesystem::path file = root_ / path.substr(1);
  if (!std::filesystem::is_regular_file(file)) return found;
  found.found = true;
  found.body = readFile(file);
  return found;
}

FaultRule FaultHttpServer::ruleFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = rules_.find(path);
  return it == rules_.end() ? FaultRule{} : it->second;
}

// Answers one request; the result says whether the connection may carry another. Faults that need
// no resource are settled first, then the resource is loaded, and the remaining faults change its
// bytes, its declared length or how much is sent.
bool FaultHttpServer::answer(int connection, const std::string& request) {
  const size_t methodEnd = request.find(' ');
  const size_t targetEnd = request.find(' ', methodEnd + 1);
  if (methodEnd == std::string::npos || targetEnd == std::string::npos) return false;
  const std::string target = request.substr(methodEnd + 1, targetEnd - methodEnd - 1);
  const std::string path = target.substr(0, target.find_first_of("?#"));
  // HTTP/1.1 keeps the connection unless asked not to; HTTP/1.0 only when asked to.
  const std::string connectionValue = lowerCase(headerValue(request, "connection"));
  const bool http11 = request.compare(targetEnd + 1, 8, "HTTP/1.1") == 0;
  const bool keepAlive = http11 ? connectionValue != "close" : connectionValue == "keep-alive";
  {
    std::lock_guard lock(mutex_);
    ++requests_[path];
  }
  FaultRule rule = ruleFor(path);
  if (rule.fault == Fault::kSlow) {
    const auto answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(rule.delayMs);
    while (std::chrono::steady_clock::now() < answerAt) {
      if (stopping()) return false;
      // Sleeping in short steps lets the destructor interrupt a long delay.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(kPollMs, rule.delayMs)));
    }
    // After the delay the rule is cleared, so the request goes on as an ordinary one.
    rule = {};
  }
  const std::string connectionHeader = keepAlive ? "" : "Connection: close\r\n";

  switch (rule.fault) {
    case Fault::kNeverAnswer:
      hold(connection, rule.holdMs);
      return false;
    case Fault::kStatus: {
      const std::string body = std::to_string(rule.status) + " " + statusText(rule.status) + "\n";
      return sendAll(connection, head(rule.status, "text/plain", lengthHeader(body.size()) + connectionHeader) + body) &&
             keepAlive;
    }
    case Fault::kEmpty:
      return sendAll(connection, head(200, contentTypeOf(path), lengthHeader(0) + connectionHeader)) && keepAlive;
    case Fault::kHtml: {
      const std::string body = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body><p>Please sign in.</p></body></html>\n";
      return sendAll(connection, head(200, "text/html", lengthHeader(body.size()) + connectionHeader) + body) && keepAlive;
    }
    default:
      break;
  }

  Resource found = resource(path);
  if (!found.found) {
    const std::string body = "404 Not Found\n";
    return sendAll(connection, head(404, "text/plain", lengthHeader(body.size()) + connectionHeader) + body) && keepAlive;
  }
  std::string& body = found.body;
  // Inverts the bytes in place before any range is cut, so offsets count from the start of the
  // resource and the length stays the same. With 12 bytes, corruptFrom 10 and corruptLength 4,
  // only bytes 10 and 11 change.
  if (rule.fault == Fault::kCorrupt) {
    const int64_t from = std::clamp<int64_t>(rule.corruptFrom, 0, static_cast<int64_t>(body.size()));
    const int64_t to = std::clamp<int64_t>(rule.corruptFrom + rule.corruptLength, from, static_cast<int64_t>(body.size()));
    for (int64_t i = from; i < to; ++i) body[static_cast<size_t>(i)] = static_cast<char>(~body[static_cast<size_t>(i)]);
  }
  if (rule.fault == Fault::kEndless) {
    // Without a Content-Length the body ends only when the connection closes, so the client cannot
    // tell in advance that it has no end.
    if (!sendAll(connection, head(200, found.contentType.c_str(), "Connection: close\r\n")) ||
        !sendAll(connection, body))
      return false;
    // The repeated text goes out in large pieces, as fast as the client reads.
    const std::string unit = rule.repeat.empty() ? std::string("\n") : rule.repeat;
    std::string piece;
    while (piece.size() < 64 * 1024) piece += unit;
    while (sendAll(connection, piece)) {
    }
    return false;
  }

  const auto total = static_cast<int64_t>(body.size());
  // A server that overstates its length answers the whole resource whatever
  // range was asked: a Content-Range would tell the real size.
  const ByteRange range =
      rule.fault == Fault::kLengthOverstated ? ByteRange{} : parseRange(headerValue(request, "range"));
  int64_t first = 0;
  int64_t last = total - 1;
  int status = 200;
  std::string extra = "Accept-Ranges: bytes\r\n" + connectionHeader;
  if (range.asked) {
    if (range.first >= total) {
      return sendAll(connection, head(416, "text/plain", "Content-Range: bytes */" + std::to_string(total) + "\r\n" +
                                                             lengthHeader(0) + connectionHeader)) &&
             keepAlive;
    }
    first = range.first;
    // An end past the resource is pulled back. For 1000 bytes and "bytes=900-2000", last becomes
    // 999, length is 100 and the header reads "bytes 900-999/1000".
    if (range.last >= 0) last = std::min(range.last, total - 1);
    status = 206;
    extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total) +
             "\r\n";
  }
  const int64_t length = last - first + 1;
  const bool lengthChanged = rule.fault == Fault::kWrongLength || rule.fault == Fault::kLengthOverstated;
  // Only the header is altered; the body sent below still has the real length. A length of 100
  // with a lengthDelta of -150 declares 0.
  const int64_t declared = lengthChanged ? std::max<int64_t>(0, length + rule.lengthDelta) : length;
  if (!sendAll(connection, head(status, found.contentType.c_str(), lengthHeader(declared) + extra))) return false;
  switch (rule.fault) {
    case Fault::kHangAfterHeaders:
      hold(connection, rule.holdMs);
      return false;
    case Fault::kTruncate:
    case Fault::kStallAfter:
    case Fault::kReset: {
      // The cut is an offset in the whole resource, not a count within the range. For range
      // 100-199 and bytes = 150, bytes 100 to 149 go out; a value below 100 sends none.
      const int64_t cut = std::clamp<int64_t>(rule.bytes, first, last + 1);
      sendAll(connection, std::string_view(body).substr(static_cast<size_t>(first), static_cast<size_t>(cut - first)));
      if (rule.fault == Fault::kStallAfter) {
        hold(connection, rule.holdMs);
      } else if (rule.fault == Fault::kReset) {
        // Lingering for zero seconds makes the close in serve reset the connection instead of
        // ending it in the normal way.
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      }
      return false;
    }
    case Fault::kWrongLength:
    case Fault::kLengthOverstated:
      sendAll(connection, std::string_view(body).substr(static_cast<size_t>(first), static_cast<size_t>(length)));
      // Keeping the connection open leaves the client waiting for the bytes it was promised;
      // kWrongLength closes straight away instead.
      if (rule.fault == Fault::kLengthOverstated) hold(connection, rule.holdMs);
      return false;
    default:
      return sendAll(connection,
                     std::string_view(body).substr(static_cast<size_t>(first), static_cast<size_t>(length))) &&
             keepAlive;
  }
}

// Keeps the connection open without sending. A holdMs of 0 sets no time limit, so only the
// client's close, a receive error or the server stopping ends it.
void FaultHttpServer::hold(int connection, int64_t holdMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
  while (!stopping() && (holdMs == 0 || std::chrono::steady_clock::now() < until)) {
    pollfd waiting{connection, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    char chunk[4096];
    // Whatever the client sends is read and ignored; its close ends the wait.
    if (::recv(connection, chunk, sizeof chunk, 0) <= 0) return;
  }
}

// Returns true once all data is handed to the socket, and false when the peer is gone or the
// server is stopping, even if part was sent.
bool FaultHttpServer::sendAll(int connection, std::string_view data) const {
  while (!data.empty()) {
    if (stopping()) return false;
    pollfd waiting{connection, POLLOUT, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    if (waiting.revents & (POLLERR | POLLHUP)) return false;
    // MSG_DONTWAIT keeps a slow reader from blocking the thread past the stop flag, and
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the test
    // process.
    const ssize_t sent = ::send(connection, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace kelvo::testing
