/*
 * Plays the native end of the player's method and event channels. Method calls go to the recording
 * side, which holds the scripted answers; events go the other way, through a sink that exists only
 * while the application listens. Each offered channel has one entry under its full name, which the
 * listen callback fills, the cancel callback empties and the send functions look up. An event sent
 * before the listen or after the cancel is therefore dropped and reported as false.
 */
#include "fake_player_native.h"

#include "toolkit/stream_handler.h"

namespace kelvo::testing {

FakePlayerNative::FakePlayerNative(int64_t textureId) {
  _side.serve(player);
  _side.serve(sdk);
  _side.serve(download);
  _side.answer(player, "createUrlPlayer", toolkit::EncodableValue(textureId));
  _side.answer(player, "getVolume", toolkit::EncodableValue(0.5));
  // Uses the same id as the createUrlPlayer answer, so a controller that builds the channel name
  // from that answer finds this channel.
  offerPlayerEvents(textureId);
}

std::string FakePlayerNative::playerEvents(int64_t textureId) {
  return std::string("com.norvane.hearthnet/zevoplayer/player/events#") + std::to_string(textureId);
}

void FakePlayerNative::offerPlayerEvents(int64_t textureId) { offerEvents(playerEvents(textureId)); }

void FakePlayerNative::offerEvents(const std::string& name) {
  auto offer = std::make_unique<Offer>();
  offer->channel = std::make_unique<toolkit::EventChannel>(&_side.native(), name);
  // The callbacks keep this plain pointer. It stays valid when the unique_ptr moves into the map,
  // because the Offer itself does not move.
  Offer* raw = offer.get();
  offer->channel->SetStreamHandler(std::make_unique<toolkit::StreamHandlerFunctions>(
      [this, raw](const toolkit::EncodableValue&, std::unique_ptr<toolkit::EventSink> sink)
          -> std::optional<toolkit::StreamHandlerError> {
        raw->sink = std::move(sink);
        // The number of calls so far is also the index of the next recorded call. The value
        // survives a cancel, so only the sink tells whether someone listens now.
        raw->listenPosition = int(_side.calls().size());
        return std::nullopt;
      },
      [raw](const toolkit::EncodableValue&) -> std::optional<toolkit::StreamHandlerError> {
        raw->sink.reset();
        return std::nullopt;
      }));
  _offers[name] = std::move(offer);
}

bool FakePlayerNative::send(const std::string& name, const toolkit::EncodableValue& event) {
  const auto found = _offers.find(name);
  if (found == _offers.end() || !found->second->sink) return false;
  found->second->sink->Success(event);
  return true;
}

bool FakePlayerNative::sendPlayerEvent(int64_t textureId, const toolkit::EncodableMap& event) {
  return send(playerEvents(textureId), toolkit::EncodableValue(event));
}

bool FakePlayerNative::sendError(const std::string& name, const std::string& code) {
  const auto found = _offers.find(name);
  if (found == _offers.end() || !found->second->sink) return false;
  found->second->sink->Error(code, "scripted");
  return true;
}

bool FakePlayerNative::isListened(const std::string& name) const {
  const auto found = _offers.find(name);
  return found != _offers.end() && found->second->sink != nullptr;
}

int FakePlayerNative::listenPosition(const std::string& name) const {
  const auto found = _offers.find(name);
  return found == _offers.end() ? -1 : found->second->listenPosition;
}

int FakePlayerNative::count(const std::string& channel, const std::string& method) const {
  int n = 0;
  for (const auto& call : _side.calls()) n += call.channel == channel && call.method == method;
  return n;
}

std::vector<std::string> FakePlayerNative::methodsOn(const std::string& channel) const {
  std::vector<std::string> methods;
  for (const auto& call : _side.calls()) {
    if (call.channel == channel) methods.push_back(call.method);
  }
  return methods;
}

toolkit::EncodableMap playerEvent(const std::string& name, toolkit::EncodableMap payload) {
  // Written last, so `name` replaces any "event" key already in the payload.
  payload[toolkit::EncodableValue("event")] = toolkit::EncodableValue(name);
  return payload;
}

}  // namespace kelvo::testing
