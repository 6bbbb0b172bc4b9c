// Small shared services of the pages: avatars, text measuring, time stamps,
// digests, safe-area insets, and the product-build flag.
#pragma once

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

namespace kelvo {

class Utils {
public:
  static Utils& instance();

  // Keeps the widget whose window gives the safe-area insets.
  QWidget* init(QWidget* context);
  QString getAvatar(const QString& key);
  int getRandom() const;
  static QSizeF boundingTextSize(const QString& text, const QFont& font);
  // Fail (throw std::logic_error) before init().
  double screenTopPadding() const;
  double screenBottomPadding() const;
  static QSizeF getContextSize(const QWidget* context);
  static QString getDurationTime(std::optional<std::chrono::seconds> duration);
  qint64 currentTimestampMs() const;
  static QString generateMD5(const QString& text);
  static QString encodeBase64(const QString& text);
  static QString decodeBase64(const QString& text);
  static bool isProductEnv();

private:
  QPointer<QWidget> _context;
  bool _initialised = false;
  QHash<QString, QString> _avatars;
};

}  // namespace kelvo
