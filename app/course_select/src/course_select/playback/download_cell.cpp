/*
 * Shows a lesson's download state through a callback instead of a stored copy, so the content
 * reflects whatever the callback returns when it is built. The function handed to the base class
 * turns state and pointer into a look and lays out the ring or icon beside the text. The mouse
 * handlers ask the same callback again, so a tap is judged by the state at its release.
 */
#include "course_select/playback/download_cell.h"

#include "course_select/common/palette.h"
#include "course_select/playback/circle_loading.h"
#include "core/views/asset_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace kelvo::course_select {

// Hovering changes only the normal state. A failed download gets the normal state's idle icon and
// text, which offers the download again.
DownloadCellLook downloadCellLook(DownLoadState state, MouseState mouse) {
  const bool hover = mouse == MouseState::hover;
  switch (state) {
    case DownLoadState::normal:
      return {hover ? QStringLiteral("assets/images/download_normal_hover.png")
                    : QStringLiteral("assets/images/download_normal.png"),
              QStringLiteral("下载视频"), hover ? palette::blue : palette::grey};
    case DownLoadState::downloading: return {QString(), QStringLiteral("下载中..."), palette::blue};
    case DownLoadState::complete:
      return {QStringLiteral("assets/images/download_complete.png"), QStringLiteral("下载成功"), palette::nearBlack};
    case DownLoadState::error:
      return {QStringLiteral("assets/images/download_normal.png"), QStringLiteral("下载视频"), palette::grey};
  }
  return {};
}

// The base class is initialised before _state, so the lambda has taken its own copy of the
// callback by the time the parameter is moved from.
DownloadCell::DownloadCell(std::function<DownLoadState()> state, QWidget* parent)
    : MouseRegionContainer2(
          [state](QWidget* container, MouseState mouse) -> QWidget* {
            const DownloadCellLook look = downloadCellLook(state(), mouse);
            auto* content = new QWidget(container);
            auto* layout = new QHBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            layout->addStretch(1);
            if (look.iconAsset.isEmpty()) {
              layout->addWidget(new CircleLoading(15, content));
            } else {
              auto* icon = new QLabel(content);
              icon->setPixmap(AssetIcons::pixmap(look.iconAsset, QSize(15, 15)));
              layout->addWidget(icon);
            }
            auto* text = new QLabel(look.text, content);
            text->setObjectName(QStringLiteral("downloadText"));
            text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(look.textColour.name()));
            layout->addWidget(text);
            return content;
          },
          parent),
      _state(std::move(state)) {
  setObjectName(QStringLiteral("downloadCell"));
  setFixedSize(96, 22);
}

QString DownloadCell::text() const {
  auto* label = findChild<QLabel*>(QStringLiteral("downloadText"));
  return label ? label->text() : QString();
}

void DownloadCell::mousePressEvent(QMouseEvent* event) { _pressed = event->button() == Qt::LeftButton; }

// Only a left press followed by a left release inside the cell counts, so dragging off the cell
// cancels, as does pressing another button in between. _pressed is cleared before the signal goes
// out, so one press gives at most one request.
void DownloadCell::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  const DownLoadState state = _state();
  if (tap && (state == DownLoadState::normal || state == DownLoadState::error)) Q_EMIT downloadRequested();
}

}  // namespace kelvo::course_select
