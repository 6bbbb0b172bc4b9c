// The banner over the bottom of the recorded-lessons pane that reports the end
// of a download: success with a link to the file's folder, or failure.
#pragma once

#include "course_select/download/download_model.h"

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace kelvo::course_select {

class DownloadBanner : public QWidget {
  Q_OBJECT
public:
  explicit DownloadBanner(QWidget* parent);

  void setTask(const DownloadTask& task);
  const DownloadTask& task() const { return _task; }
  // Slides in above the parent's bottom edge, or out below it.
  void setShown(bool shown);
  bool isShown() const { return _shown; }
  // Keeps the banner at its place when the parent changes size.
  void follow();

  QString message() const;
  QString linkText() const;
  QPushButton* link() const { return _link; }
  // The folder that "打开目录" opens: the folder of the saved file.
  QString folder() const;

  static constexpr int bannerHeight = 48;
  static constexpr int slideMs = 100;

Q_SIGNALS:
  void closeRequested();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPoint placeFor(bool shown) const;

  DownloadTask _task;
  bool _shown = false;
  QColor _background;
  QLabel* _icon;
  QLabel* _message;
  QPushButton* _link;
  QPropertyAnimation* _slide;  // a child
};

}  // namespace kelvo::course_select
