// A row of the person info: the title at the left, the value by the row's kind at the right.
#pragma once

#include "core/models/local_model.h"
#include "core/models/user_models.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace kelvo::account {

class IconTitleSubTitleCell : public QWidget {
  Q_OBJECT
public:
  IconTitleSubTitleCell(const LocalModel& model, const std::optional<UserInfo>& userInfo, QWidget* parent = nullptr);

  QString value() const;
  // The value a row of `kind` shows for `userInfo`.
  static QString valueFor(std::optional<LocalFunctionType> kind, const std::optional<UserInfo>& userInfo);

private:
  QLabel* _value;
};

}  // namespace kelvo::account
