// The three channels' dispatchers.
#include "zevo_player_plugin.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "plugin_arguments/argument_getters.h"

namespace zevo_player_plugin {

namespace {

using plugin_arguments::ArgumentMap;
using plugin_arguments::GetInt64Arg;
using plugin_arguments::ReplyBadArguments;

// SDK-channel methods that need nothing of this plug-in: the player SDK serves
// no network sessions here.
constexpr std::array<std::string_view, 8> kNullSdkMethods = {
    "initialize",        "startNetService", "createSession",  "sendOrvistaBusinessTokenToDevice",
    "getOrvistaPlayUrl", "bindSessionId",   "disposeSession", "setDebugUtils"};

// Player-channel methods that are answered without a renderer.
constexpr std::array<std::string_view, 6> kNullPlayerMethods = {
    "setRenderEnabled", "getMediaInformation", "setScreenOnWhilePlaying", "snapshot", "startRecorder", "stopRecorder"};

// Player-channel methods that a renderer serves.
constexpr std::array<std::string_view, 11> kRendererMethods = {
    "prepareAsync", "play",      "pause",     "stop",    "getCurrentPosition", "getDuration",
    "seekto",       "getVolume", "setVolume", "setMute", "setPlayBackRate"};

// The playback rate as the application may send it: a double, or a whole
// speed that the codec carries as an integer (1, 2). Anything else, a missing
// rate among it, is no rate at all.
std::optional<double> RateArg(const toolkit::EncodableMap& args) {
  // Looks at the stored value itself rather than using a getter, because the caller has to tell a
  // missing rate from a real one.
  const toolkit::EncodableValue* value = plugin_arguments::FindArg(args, "rate");
  if (value == nullptr) return std::nullopt;
  if (const double* held = value->GetIf<double>()) return *held;
  // A whole speed is widened to double, so an integer 2 comes back as 2.0. The 64-bit case below
  // does the same with an explicit cast.
  if (const int32_t* narrow = value->GetIf<int32_t>()) return *narrow;
  if (const int64_t* wide = value->GetIf<int64_t>()) return static_cast<double>(*wide);
  return std::nullopt;
}

// N is deduced from the array, so one function serves tables of different lengths. The comparison
// is exact, including case: "seekto" matches, "seekTo" does not.
template <size_t N>
bool IsOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
  for (std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

}  // namespace

ZevoPlayerPlugin::ZevoPlayerPlugin(toolkit::PluginRegistrar* registrar)
    : registrar_(registrar),
      registry_(std::make_unique<VideoRendererRegistry>(registrar->messenger(), registrar->texture_registrar(),
                                                        *registrar->task_runner())),
      tasks_(std::make_shared<ZEVODownloader::Relay::Directory>()),
      sdk_channel_(registrar->messenger(), "com.norvane.hearthnet/zevoplayer/sdk"),
      player_channel_(registrar->messenger(), "com.norvane.hearthnet/zevoplayer/player"),
      download_channel_(registrar->messenger(), "com.norvane.hearthnet/zevoplayer/download") {
  // The handlers capture this and use the registry and the task map, both of which are initialised
  // before the channels. The destructor has to take the handlers off again before those members
  // go.
  sdk_channel_.SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, auto result) { HandleCommonCall(call, std::move(result)); });
  player_channel_.SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, auto result) { HandlePlayerCall(call, std::move(result)); });
  download_channel_.SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, auto result) { HandleDownloadCall(call, std::move(result)); });
}

ZevoPlayerPlugin::~ZevoPlayerPlugin() {
  // Handlers go first, so no further call can reach the tasks or the registry while they are being
  // torn down.
  sdk_channel_.SetMethodCallHandler(nullptr);
  player_channel_.SetMethodCallHandler(nullptr);
  download_channel_.SetMethodCallHandler(nullptr);
  // Each Stop joins its remux thread while the task is still in the map. An event already posted
  // to the platform thread then finds no task under its id and is dropped.
  for (auto& [id, task] : *tasks_) task->Stop();
  tasks_->clear();
  registry_.reset();
}

void ZevoPlayerPlugin::HandleCommonCall(const toolkit::MethodCall& call,
                                        std::unique_ptr<toolkit::MethodResult> result) {
  std::printf("HandleCommonCall %s\n", call.method_name().c_str());
  // Even the methods that ignore their arguments need an argument map here. The check comes before
  // the name lookup, so an unknown method without a map gets the bad-arguments reply, not
  // NotImplemented.
  if (ArgumentMap(call) == nullptr) return ReplyBadArguments(*result);
  if (IsOneOf(call.method_name(), kNullSdkMethods)) return result->Success();
  result->NotImplemented();
}

void ZevoPlayerPlugin::HandlePlayerCall(const toolkit::MethodCall& call,
                                        std::unique_ptr<toolkit::MethodResult> result) {
  const std::string& method = call.method_name();
  std::printf("HandlePlayerCall %s\n", method.c_str());
  const toolkit::EncodableMap* arguments = ArgumentMap(call);
  if (arguments == nullptr) return ReplyBadArguments(*result);
  if (method == "createUrlPlayer") return registry_->CreateVideoRendererTexture(*arguments, *result);
  if (method == "disposePlayer") return registry_->VideoRendererDispose(GetInt64Arg(*arguments, "textureId"), *result);
  // Answered with null before any texture id is read, so these succeed whether or not a player
  // exists.
  if (IsOneOf(method, kNullPlayerMethods)) return result->Success();
  // Unknown names are turned away here, before the renderer lookup, so they get NotImplemented
  // instead of a complaint about the texture id. A new renderer method needs both an entry in
  // kRendererMethods and a branch in HandleRendererCall; with the entry alone it would reply null
  // and do nothing.
  if (!IsOneOf(method, kRendererMethods)) return result->NotImplemented();
  HandleRendererCall(method, *arguments, *result);
}

void ZevoPlayerPlugin::HandleRendererCall(const std::string& method, const toolkit::EncodableMap& arguments,
                                          toolkit::MethodResult& result) {
  const int64_t texture_id = GetInt64Arg(arguments, "textureId");
  ZEVOPlayerRenderer* renderer = registry_->Find(texture_id);
  if (renderer == nullptr) {
    return result.Error("VideoRendererNotFound", "no player with texture id " + std::to_string(texture_id));
  }
  // Handled ahead of the has_player() check, since this is the one renderer method accepted while
  // there is no player yet.
  if (method == "prepareAsync") {
    renderer->PreparePlayer();
    return result.Success();
  }
  // Every branch below relies on this check and uses the renderer without testing for a player
  // again.
  if (!renderer->has_player()) {
    return result.Error("VideoPlayerNotPrepared",
                        "player " + std::to_string(texture_id) + " has not been prepared with prepareAsync");
  }
  if (method == "play") {
    renderer->PlayMediaStream();
  } else if (method == "pause") {
    renderer->PauseMediaStream();
  } else if (method == "stop") {
    renderer->StopMediaStream();
  } else if (method == "getCurrentPosition") {
    // The getters return with their value at once; the commands fall through to the shared null
    // reply at the end.
    return result.Success(toolkit::EncodableValue(renderer->CurrentPosition()));
  } else if (method == "getDuration") {
    return result.Success(toolkit::EncodableValue(renderer->Duration()));
  } else if (method == "seekto") {
    renderer->SeekTo(GetInt64Arg(arguments, "duration"));
  } else if (method == "getVolume") {
    return result.Success(toolkit::EncodableValue(renderer->Volume()));
  } else if (method == "setVolume") {
    renderer->SetVolume(plugin_arguments::GetDoubleArg(arguments, "volume"));
  } else if (method == "setMute") {
    renderer->SetMute(plugin_arguments::GetBoolArg(arguments, "mute"));
  } else if (method == "setPlayBackRate") {
    // Without a usable rate the renderer is left alone, yet the call still succeeds with null.
    if (const std::optional<double> rate = RateArg(arguments)) {
      renderer->SetPlaybackRate(*rate);
    } else {
      std::printf("setPlayBackRate without a rate, the speed stays\n");
    }
  }
  result.Success();
}

void ZevoPlayerPlugin::HandleDownloadCall(const toolkit::MethodCall& call,
                                          std::unique_ptr<toolkit::MethodResult> result) {
  const std::string& method = call.method_name();
  std::printf("HandleDownloadCall %s\n", method.c_str());
  // The name is checked before the arguments here, so an unknown method gets NotImplemented
  // whatever it carries. Past this line the method is one of the two, which is why the code after
  // the startRemux branch can assume stopRemux.
  if (method != "startRemux" && method != "stopRemux") return result->NotImplemented();
  const toolkit::EncodableMap* arguments = ArgumentMap(call);
  if (arguments == nullptr) return ReplyBadArguments(*result);
  if (method == "startRemux") return StartRemux(*arguments, *result);

  const auto it = tasks_->find(GetInt64Arg(*arguments, "taskID"));
  // An unknown id is no error: stopping a task twice, or one that was refused, also replies with
  // success. VideoRendererDispose, by contrast, reports an unknown id.
  if (it != tasks_->end()) {
    // Ends the remux thread before the erase destroys the object its callbacks are called on.
    it->second->Stop();
    tasks_->erase(it);
  }
  result->Success();
}

void ZevoPlayerPlugin::StartRemux(const toolkit::EncodableMap& arguments, toolkit::MethodResult& result) {
  // Ids are never reused, also when a start fails.
  const int64_t task_id = ++task_counter_;
  // The relay keeps only a weak reference to tasks_, so a task stored in the map does not keep
  // that map alive. It also carries the id, under which the task must be stored for its events to
  // be delivered.
  auto task = std::make_unique<ZEVODownloader>(
      registrar_->messenger(), ZEVODownloader::Relay(*registrar_->task_runner(), tasks_, task_id), task_id);
  if (!task->Start(arguments)) {
    // A refused start can leave a convert object behind, which this releases. The task never
    // enters the map, so events it may already have posted find nothing.
    task->Stop();
    std::printf("HandleDownloadCall startRemux %" PRId64 " refused\n", task_id);
    // Ids count up from 1, so -1 cannot be mistaken for a task.
    return result.Success(toolkit::EncodableValue(int32_t{-1}));
  }
  (*tasks_)[task_id] = std::move(task);
  // The id also ends the name of the task's event channel: the first task replies 1 and sends its
  // events on the channel ending in "events#1".
  result.Success(toolkit::EncodableValue(task_id));
}

}  // namespace zevo_player_plugin
