/*
 * Reports one download in a strip that slides up from the parent's bottom edge and back down.
 * setTask changes only what the strip says, setShown starts the slide, and follow fits the strip
 * to a resized parent. The close button just emits closeRequested, so hiding is left to the owner.
 * _shown holds the wanted state, which the widget reaches when the slide ends.
 */
#include "course_select/playback/download_banner.h"

#include "course_select/common/palette.h"
#include "core/services/link_opener.h"
#include "core/views/asset_icons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

namespace kelvo::course_select {

DownloadBanner::DownloadBanner(QWidget* parent)
    : QWidget(parent), _background(palette::lightGreen), _slide(new QPropertyAnimation(this, "pos", this)) {
  setObjectName(QStringLiteral("downloadBanner"));
  setFixedHeight(bannerHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(20, 0, 16, 0);
  layout->setSpacing(8);
  _icon = new QLabel(this);
  layout->addWidget(_icon);
  _message = new QLabel(this);
  _message->setStyleSheet(QStringLiteral("color: #333333; font-size: 14px;"));
  layout->addWidget(_message);
  _link = new QPushButton(this);
  _link->setObjectName(QStringLiteral("bannerLink"));
  _link->setFlat(true);
  _link->setCursor(Qt::PointingHandCursor);
  _link->setStyleSheet(QStringLiteral("QPushButton { color: #1677FF; border: none; font-size: 14px; padding: 0; }"));
  connect(_link, &QPushButton::clicked, this, [this] {
    // The folder is worked out at the click, so it belongs to the task set last.
    openFolder(folder());
  });
  layout->addWidget(_link);
  layout->addStretch(1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("bannerClose"));
  close->setIcon(AssetIcons::icon(QStringLiteral("assets/images/icon_pop_close.png")));
  close->setIconSize(QSize(16, 16));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, &DownloadBanner::closeRequested);
  layout->addWidget(close);
  _slide->setDuration(slideMs);
  // The slide finishes after both directions, so _shown decides. Hiding earlier would cut off the
  // way down.
  connect(_slide, &QPropertyAnimation::finished, this, [this] {
    if (!_shown) hide();
  });
  hide();
}

void DownloadBanner::setTask(const DownloadTask& task) {
  _task = task;
  const QString name = task && task->lesson ? task->lesson->name.value_or(QString()) : QString();
  // Every state other than complete gets the failure look, as does a null task or one without a
  // lesson, whose name is then empty.
  const bool complete = task && task->lesson && task->lesson->downloadState == DownLoadState::complete;
  // The file was saved where the save dialog said, so the link opens that folder.
  _background = complete ? palette::lightGreen : palette::lightRed;
  _icon->setPixmap(AssetIcons::pixmap(complete ? QStringLiteral("assets/images/download_complete.png")
                                               : QStringLiteral("assets/images/download_error.png"),
                                      QSize(18, 18)));
  _message->setText(complete ? name + QStringLiteral("下载成功，") : name + QStringLiteral("下载失败，请检查内存空间和网络状态"));
  _link->setText(complete ? QStringLiteral("打开目录") : QString());
  _link->setVisible(complete);
  update();
}

QString DownloadBanner::message() const { return _message->text(); }

// Tests the link's own flag, so the text can be read even while the whole banner is off screen.
QString DownloadBanner::linkText() const { return _link->isHidden() ? QString() : _link->text(); }

QString DownloadBanner::folder() const {
  if (!_task || _task->filePath.isEmpty()) return {};
  return QFileInfo(_task->filePath).absolutePath();
}

// In the parent's coordinates. In a parent 600 high the hidden place is y 600, just below the edge
// where the parent clips it; the shown place is one banner height above that.
QPoint DownloadBanner::placeFor(bool shown) const {
  const int parentHeight = parentWidget() ? parentWidget()->height() : 0;
  return QPoint(0, shown ? parentHeight - bannerHeight : parentHeight);
}

void DownloadBanner::setShown(bool shown) {
  _shown = shown;
  if (parentWidget()) resize(parentWidget()->width(), bannerHeight);
  // Ends a slide still under way, so that the new one can start from the current position.
  _slide->stop();
  if (shown) {
    // Showing begins below the edge each time. Hiding begins wherever the banner is, so a
    // half-finished slide turns back from there.
    move(placeFor(false));
    show();
    raise();
  }
  _slide->setStartValue(pos());
  _slide->setEndValue(placeFor(shown));
  _slide->start();
}

void DownloadBanner::follow() {
  if (!parentWidget()) return;
  resize(parentWidget()->width(), bannerHeight);
  // A running slide sets the position at each step and would override this move.
  if (_slide->state() != QAbstractAnimation::Running) move(placeFor(_shown));
}

void DownloadBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _background);
}

}  // namespace kelvo::course_select
