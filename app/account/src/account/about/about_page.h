// The about page: logo, installed version and the rows of "assets/json/about.json".
#pragma once

#include "core/models/local_model.h"

#include <QWidget>
#include <vector>

class QLabel;

namespace kelvo::account {

class TitleArrowCell;

class AboutPage : public QWidget {
  Q_OBJECT
public:
  explicit AboutPage(QWidget* parent = nullptr);

  QString versionText() const;
  std::vector<TitleArrowCell*> cells() const;

private:
  QLabel* _version;
};

}  // namespace kelvo::account
