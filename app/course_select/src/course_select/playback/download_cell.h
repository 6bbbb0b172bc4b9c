// The download cell of a recorded-lesson card: icon or turning ring and a
// text by the lesson's download state, lit while the pointer is over it.
#pragma once

#include "core/models/schedule_model.h"
#include "core/views/mouse_region_container.h"

namespace kelvo::course_select {

struct DownloadCellLook {
  QString iconAsset;  // empty: the turning ring
  QString text;
  QColor textColour;
};

DownloadCellLook downloadCellLook(DownLoadState state, MouseState mouse);

class DownloadCell : public MouseRegionContainer2 {
  Q_OBJECT
public:
  explicit DownloadCell(std::function<DownLoadState()> state, QWidget* parent = nullptr);

  // The text shown now.
  QString text() const;

Q_SIGNALS:
  // A tap in a state that may start a download (normal or error).
  void downloadRequested();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<DownLoadState()> _state;
  bool _pressed = false;
};

}  // namespace kelvo::course_select
