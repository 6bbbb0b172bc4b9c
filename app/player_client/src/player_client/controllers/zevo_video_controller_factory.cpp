/*
 * Builds the recorded, live and camera controllers as shared pointers. The two URL kinds get their
 * source through a provider whose future is already finished, while the camera kind takes its
 * source struct directly. No method here calls initialize, so that stays with the caller.
 */
#include "player_client/controllers/zevo_video_controller_factory.h"

namespace kelvo::player_client {

namespace {

// The lambda keeps its own copy of the source, so the provider can be called repeatedly, and after
// the factory method has returned.
UrlDataSourceProvider readyProvider(UrlDataSource source) {
  return [source] { return QtFuture::makeReadyFuture(std::optional<UrlDataSource>(source)); };
}

}  // namespace

std::shared_ptr<ZevoVodVideoController> ZevoVideoControllerFactory::vod(const QString& channelId,
                                                                        const toolkit::EncodableMap& options,
                                                                        const QString& uid, const QString& url) {
  // The braces fill the source by position, with url first, unlike the parameter order above;
  // three of the four are QString, so a swap would still compile.
  return std::make_shared<ZevoVodVideoController>(readyProvider({url, channelId, uid, options}));
}

std::shared_ptr<ZevoLiveVideoController> ZevoVideoControllerFactory::live(const QString& channelId,
                                                                          const toolkit::EncodableMap& options,
                                                                          const QString& uid, const QString& url) {
  return std::make_shared<ZevoLiveVideoController>(readyProvider({url, channelId, uid, options}));
}

std::shared_ptr<ZevoOrvistaLiveVideoController> ZevoVideoControllerFactory::orvistaLive(
    std::optional<qint64> deviceChannelNumber, const toolkit::EncodableMap& options, const QString& productId,
    const QString& sn) {
  // userId and streamType are left at the defaults of the struct, "kelvo_app" and the main stream.
  ZevoOrvistaLiveDataSource source;
  source.productId = productId;
  source.sn = sn;
  source.deviceChannelNumber = deviceChannelNumber;
  source.options = options;
  return std::make_shared<ZevoOrvistaLiveVideoController>(std::move(source));
}

}  // namespace kelvo::player_client
