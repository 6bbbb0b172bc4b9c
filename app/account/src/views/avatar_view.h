// A round avatar: the account's picture from the network when it has one,
// else (and while it loads) a default avatar drawn in place of the image asset.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kelvo::account {

class AvatarView : public QWidget {
  Q_OBJECT
public:
  // `address` may be empty; `defaultAvatar` names the default avatar asset,
  // whose number picks the colour; `initial` is drawn on it.
  AvatarView(const QString& address, const QString& defaultAvatar, const QString& initial, int diameter,
             QWidget* parent = nullptr);

  bool showsPicture() const { return !_picture.isNull(); }
  QString defaultAvatar() const { return _defaultAvatar; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void load(const QString& address);

  QString _defaultAvatar;
  QString _initial;
  QPixmap _picture;
};

}  // namespace kelvo::account
