/*
 * Turns an optional record into labelled text, one line per figure. A missing value never drops
 * its line: texts and whole numbers leave the place after the label blank, while the delay, rates
 * and ratios show "0".
 */
#include "classroom_ui/content/stream_stats_text.h"

namespace kelvo::classroom_ui {

namespace {

QString text(const std::optional<QString>& value) { return value.value_or(QString()); }

QString number(const std::optional<qint64>& value) { return value ? QString::number(*value) : QString(); }

// A missing value gives "0" and a measured zero gives "0.00", so the two can be told apart on
// screen.
QString twoDecimals(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 2) : QStringLiteral("0");
}

// Lost over total; "0" without a total above 0. A missing lost count is 0.
QString lossRatio(const std::optional<double>& lost, const std::optional<double>& total) {
  // Written as a negated comparison so that a NaN total is caught too, as well as zero and
  // negative ones. The result is a fraction and not a percentage: 5 lost of 100 gives "0.05".
  if (!total || !(*total > 0)) return QStringLiteral("0");
  return QString::number(lost.value_or(0) / *total, 'f', 2);
}

}  // namespace

QString streamStatsText(const std::optional<classroom::StatsModel>& stats) {
  // A missing record is read as a default one, so the text keeps its full number of lines.
  const classroom::StatsModel s = stats.value_or(classroom::StatsModel{});
  QString out;
  out += QStringLiteral("uid: ") + text(s.uid) + QStringLiteral(" \n");
  out += QStringLiteral("sn: ") + text(s.streamName) + QStringLiteral(" \n");
  out += QStringLiteral("sever Ip: ") + text(s.remoteIp) + QStringLiteral(" \n");
  out += QStringLiteral("local Ip: ") + text(s.localIp) + QStringLiteral(" \n");
  out += QStringLiteral("fps: ") + number(s.frameRate) + QStringLiteral(" \n");
  out += QStringLiteral("码率: ") + number(s.bitrate) + QStringLiteral(" kbps \n");
  out += QStringLiteral("分辨率: ") + number(s.width) + QStringLiteral(" * ") + number(s.height) + QStringLiteral(" \n");
  out += QStringLiteral("jitterBufferDelay: ") + twoDecimals(s.jitterBufferDelay) + QStringLiteral("\n");
  out += QStringLiteral("音频总丢包率: ") + lossRatio(s.audioPacketLost, s.audioPacketTotalCount) + QStringLiteral(" \n");
  out += QStringLiteral("音频瞬时丢包率: ") + twoDecimals(s.audioLossRate) + QStringLiteral(" \n");
  out += QStringLiteral("视频总丢包率: ") + lossRatio(s.videoPacketLost, s.videoPacketTotalCount) + QStringLiteral(" \n");
  out += QStringLiteral("视频瞬时丢包率: ") + twoDecimals(s.videoLossRate) + QStringLiteral(" \n");
  return out;
}

}  // namespace kelvo::classroom_ui
