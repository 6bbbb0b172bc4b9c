// The me tab of the mobile layout: a header with the signed-in identity and
// the action rows of "assets/json/mine.json".
#pragma once

#include "core/models/local_model.h"
#include "core/models/user_models.h"
#include "core/services/event_bus.h"

#include <QPixmap>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kelvo::account {

class MinePage : public QWidget {
  Q_OBJECT
public:
  explicit MinePage(QWidget* parent = nullptr);

  QString nameLine() const;
  QString schoolBadge() const;
  QPixmap schoolBadgeIcon() const;
  QLabel* nameLabel() const { return _name; }
  const std::vector<LocalModel>& rows() const { return _rows; }
  QWidget* rowWidget(int index) const;
  // The header's tap: sign in through the native channel, or open the person info.
  void tapHeader();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void userChanged(const QVariant&);
  void rebuild();

  std::optional<UserInfo> _user;
  std::vector<LocalModel> _rows;
  QWidget* _header;
  QLabel* _name;
  QLabel* _school;
  QLabel* _schoolIcon;
  QWidget* _avatar = nullptr;
  QVBoxLayout* _list;
  EventSubscriptions _subscriptions;
};

}  // namespace kelvo::account
