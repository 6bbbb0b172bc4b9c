// A recorded lesson of the day: name and download cell, its position and
// time, the "线下回放" tag and the buttons to watch and to copy its address.
#pragma once

#include "core/models/schedule_model.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace kelvo::course_select {

class DownloadCell;
class ElidedLabel;

class LessonCard : public QWidget {
  Q_OBJECT
public:
  LessonCard(std::shared_ptr<ScheduleModel> lesson, int index, QWidget* parent = nullptr);

  const std::shared_ptr<ScheduleModel>& lesson() const { return _lesson; }
  DownloadCell* downloadCell() const { return _cell; }
  ElidedLabel* nameLabel() const { return _name; }
  ElidedLabel* positionLabel() const { return _position; }
  QPushButton* watchButton() const { return _watch; }
  QPushButton* copyButton() const { return _copy; }
  // Shows the lesson's download state anew.
  void refreshDownloadState();

  static constexpr int cardHeight = 112;

Q_SIGNALS:
  void watchRequested();
  void copyRequested();
  void downloadRequested();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::shared_ptr<ScheduleModel> _lesson;
  ElidedLabel* _name;
  ElidedLabel* _position;
  DownloadCell* _cell;
  QPushButton* _watch;
  QPushButton* _copy;
};

}  // namespace kelvo::course_select
