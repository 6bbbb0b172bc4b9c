// A round avatar: the account's picture from the network when it has one,
// else (and while it loads) the default avatar asset.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kelvo {

class AvatarView : public QWidget {
  Q_OBJECT
public:
  // `address` may be empty; `defaultAvatar` names the default avatar asset.
  AvatarView(const QString& address, const QString& defaultAvatar, int diameter, QWidget* parent = nullptr);

  bool showsPicture() const { return !_picture.isNull(); }
  QString defaultAvatar() const { return _defaultAvatar; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void load(const QString& address);

  QString _defaultAvatar;
  QPixmap _picture;
};

}  // namespace kelvo
