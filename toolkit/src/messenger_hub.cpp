// Routes each message to the other side's handler on the platform thread and
// makes sure every message is answered exactly once.
#include "toolkit/messenger_hub.h"

#include <atomic>
#include <cassert>
#include <map>
#include <mutex>
#include <string>

#include "log.h"

namespace toolkit {
namespace {

// Joins two endpoints through one shared State that keeps a handler map for each side. Send on one
// endpoint posts a task; when it runs, Deliver looks up the peer's handler for the channel and
// passes it a callback tied to a PendingReply. The answer goes back as a second posted task, so
// the sender's callback does not run inside the handler's call. Destroying the hub closes the
// State: handlers are dropped, nothing more is posted, and answers still outstanding go nowhere.
constexpr int kApplication = 0;
constexpr int kNative = 1;

}  // namespace

class MessengerHub::State : public std::enable_shared_from_this<State> {
 public:
  explicit State(TaskRunner& runner) : runner_(runner) {}

  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // Posting under the lock means that once Close has returned, runner_ is no longer used here,
    // even by tasks that outlive the hub. PostTask must therefore queue the task and not run it
    // inline, because delivery takes the same mutex.
    if (!closed_) runner_.PostTask(std::move(task));
  }

  void SetHandler(int side, const std::string& channel, BinaryMessageHandler handler) {
    BinaryMessageHandler replaced;  // destroyed outside the lock: it may own objects that post
    std::lock_guard lock(mutex_);
    if (closed_) return;
    auto& handlers = handlers_[side];
    if (auto it = handlers.find(channel); it != handlers.end()) {
      // emplace does not overwrite an existing key, so the old handler has to leave the map first.
      // An empty new handler just ends the registration.
      replaced = std::move(it->second);
      handlers.erase(it);
    }
    if (handler) handlers.emplace(channel, std::move(handler));
  }

  void Close() {
    // Declared before the lock, so the handlers are destroyed after it is released; their captures
    // may call back into this State.
    std::map<std::string, BinaryMessageHandler> dropped[2];
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped[0].swap(handlers_[0]);
    dropped[1].swap(handlers_[1]);
  }

  // Runs on the platform thread.
  void Deliver(int side, const std::string& channel, std::vector<uint8_t> message, BinaryReplyHandler on_reply);

 private:
  BinaryMessageHandler Handler(int side, const std::string& channel) {
    std::lock_guard lock(mutex_);
    auto it = handlers_[side].find(channel);
    // Returns a copy, so the handler runs without the lock and may replace or remove itself
    // meanwhile.
    return it == handlers_[side].end() ? nullptr : it->second;
  }

  TaskRunner& runner_;
  std::mutex mutex_;
  bool closed_ = false;
  std::map<std::string, BinaryMessageHandler> handlers_[2];
};

namespace {

// The one answer to one message; shared by every copy of the reply callback.
class PendingReply {
 public:
  PendingReply(std::weak_ptr<MessengerHub::State> state, std::string channel, BinaryReplyHandler on_reply)
      : state_(std::move(state)), channel_(std::move(channel)), on_reply_(std::move(on_reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    if (answered_.exchange(true)) return;
    if (on_reply_) LogWarning("message on " + channel_ + " was dropped without an answer; answering empty");
    Forward({});
  }

  void Answer(std::vector<uint8_t> reply) {
    // The atomic exchange lets one of several racing threads send the answer; the others see true.
    if (answered_.exchange(true)) {
      assert(!"a channel message was answered twice");
      LogWarning("message on " + channel_ + " was answered twice; the second answer is ignored");
      return;
    }
    Forward(std::move(reply));
  }

 private:
  void Forward(std::vector<uint8_t> reply) {
    if (!on_reply_) return;
    if (auto state = state_.lock()) {
      state->Post([on_reply = on_reply_, reply = std::move(reply)]() mutable { on_reply(std::move(reply)); });
    }
  }

  std::weak_ptr<MessengerHub::State> state_;
  std::string channel_;
  BinaryReplyHandler on_reply_;
  std::atomic<bool> answered_{false};
};

}  // namespace

void MessengerHub::State::Deliver(int side, const std::string& channel, std::vector<uint8_t> message,
                                  BinaryReplyHandler on_reply) {
  // Created before the lookup, so a handler that drops its callback still leads to an empty answer
  // through the destructor. A channel with no handler gets an empty answer too, but without the
  // warning.
  auto pending = std::make_shared<PendingReply>(weak_from_this(), channel, std::move(on_reply));
  BinaryMessageHandler handler = Handler(side, channel);
  if (!handler) {
    pending->Answer({});
    return;
  }
  handler(std::move(message), [pending](std::vector<uint8_t> reply) { pending->Answer(std::move(reply)); });
}

class MessengerHub::Endpoint final : public BinaryMessenger {
 public:
  Endpoint(std::shared_ptr<State> state, int side) : state_(std::move(state)), side_(side) {}

  void Send(const std::string& channel, std::vector<uint8_t> message, BinaryReplyHandler on_reply) override {
    // 1 - side_ turns 0 into 1 and 1 into 0. The task holds the State itself, so it can still run
    // after the hub is gone; it then finds no handler.
    state_->Post([state = state_, peer = 1 - side_, channel, message = std::move(message),
                  on_reply = std::move(on_reply)]() mutable {
      state->Deliver(peer, channel, std::move(message), std::move(on_reply));
    });
  }

  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    state_->SetHandler(side_, channel, std::move(handler));
  }

 private:
  std::shared_ptr<State> state_;
  int side_;
};

// The endpoints copy state_ while being built, so the class must declare state_ before them.
MessengerHub::MessengerHub(TaskRunner& runner)
    : state_(std::make_shared<State>(runner)),
      application_(std::make_unique<Endpoint>(state_, kApplication)),
      native_(std::make_unique<Endpoint>(state_, kNative)) {}

MessengerHub::~MessengerHub() { state_->Close(); }

BinaryMessenger& MessengerHub::application() { return *application_; }

BinaryMessenger& MessengerHub::native() { return *native_; }

}  // namespace toolkit
