// What a recorded or live URL controller plays, and where it gets it from.
#pragma once

#include "toolkit/encodable_value.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

namespace kelvo::player_client {

struct UrlDataSource {
  QString url;
  QString channelId;
  QString uid;
  toolkit::EncodableMap options;
};
using ZevoVodDataSource = UrlDataSource;
using ZevoLiveDataSource = UrlDataSource;

// Asked once per initialise; nothing or a failure means no data source.
using UrlDataSourceProvider = std::function<QFuture<std::optional<UrlDataSource>>()>;

}  // namespace kelvo::player_client
