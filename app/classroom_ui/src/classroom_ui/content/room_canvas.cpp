/*
 * Shows one stream as a tile of stacked child widgets: video at the bottom, then the cover, the
 * label and the statistics. A change of the observed stream runs rebuild, which creates, retargets
 * or deletes the video view, decides what is visible and ends in place, where the geometry is set.
 * Wheel and drag change only _zoom and _pan, which clampPan limits before place applies them
 * through videoRect. Tiles that are not shares have a maximum zoom of 1, and this is what turns
 * those gestures off.
 */
#include "classroom_ui/content/room_canvas.h"

#include "classroom/models/cached_settings.h"
#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/assets/room_images.h"
#include "classroom_ui/content/stream_stats_text.h"
#include "classroom_ui/content/video_layout.h"
#include "core/services/app_textures.h"
#include "core/services/window_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <algorithm>

namespace kelvo::classroom_ui {

namespace {

using classroom::StreamMode;
using classroom::StreamType;

constexpr int labelHeight = 24;
constexpr double shareMaxZoom = 10.0;

}  // namespace

RoomCanvas::RoomCanvas(classroom::ObservableStream& stream, std::shared_ptr<classroom::ObservableStream> owner,
                       bool share, QWidget* parent)
    : QWidget(parent), _stream(stream), _owner(std::move(owner)), _share(share),
      _maxZoom(share ? shareMaxZoom : 1.0), _cover(new QWidget(this)), _label(new QWidget(this)),
      _labelIcon(new QLabel(_label)), _labelText(new QLabel(_label)) {
  // Qt no longer erases the background with this attribute, so paintEvent has to fill the whole
  // tile.
  setAttribute(Qt::WA_OpaquePaintEvent);
  _cover->setAttribute(Qt::WA_StyledBackground);
  // The mouse passes through the cover, the label and the video, so that drags and double clicks
  // reach the tile.
  _cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  _cover->setStyleSheet(QStringLiteral("background: #1a1a1a;"));
  auto* coverText = new QLabel(QStringLiteral("摄像头未开启"), _cover);
  coverText->setAlignment(Qt::AlignCenter);
  coverText->setStyleSheet(QStringLiteral("color: rgba(255,255,255,166); font-size: 14px; background: transparent;"));
  auto* coverLayout = new QHBoxLayout(_cover);
  coverLayout->addWidget(coverText);

  _label->setAttribute(Qt::WA_StyledBackground);
  _label->setAttribute(Qt::WA_TransparentForMouseEvents);
  _label->setStyleSheet(QStringLiteral("background: rgba(0,0,0,166); border-radius: 2px;"));
  _labelIcon->setFixedSize(16, 16);
  _labelIcon->setStyleSheet(QStringLiteral("background: transparent;"));
  _labelText->setStyleSheet(QStringLiteral("color: rgba(255,255,255,217); font-size: 12px; background: transparent;"));
  auto* labelLayout = new QHBoxLayout(_label);
  labelLayout->setContentsMargins(8, 0, 8, 0);
  labelLayout->setSpacing(2);
  labelLayout->addWidget(_labelIcon);
  labelLayout->addWidget(_labelText);

  _subscriptions.watch(_stream, [this] { rebuild(); });
  rebuild();
}

// Asks for the cover's own hidden flag, so the answer is right even while the tile or its window
// is not on screen.
bool RoomCanvas::coverShown() const { return !_cover->isHidden(); }

QString RoomCanvas::labelText() const { return _label->isHidden() ? QString() : _labelFull; }

QString RoomCanvas::statsText() const {
  return _stats && !_stats->isHidden() ? _stats->toPlainText() : QString();
}

void RoomCanvas::makeStats() {
  _stats = new QPlainTextEdit(this);
  _stats->setReadOnly(true);
  _stats->setFocusPolicy(Qt::NoFocus);
  _stats->setFrameShape(QFrame::NoFrame);
  _stats->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; font-size: 12px; background: transparent; }"));
  _stats->viewport()->setAutoFillBackground(false);
  _stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _stats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Can run any number of times: each part is set from the current stream, and a null stream is
// allowed throughout.
void RoomCanvas::rebuild() {
  const classroom::StreamPtr stream = _stream.value();
  const std::optional<classroom::TextureModel> texture = stream ? stream->texture : std::nullopt;
  // A missing id and an id of 0 both mean there is no picture to show.
  const qint64 textureId = texture ? texture->textureId.value_or(0) : 0;
  if (texture && textureId != 0) {
    if (!_video) {
      _video = AppTextures::makeView(textureId, this);
      _video->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A new child is placed on top of its siblings and stays hidden if its parent is already
      // visible, hence both calls.
      _video->lower();
      _video->show();
    } else if (_video->textureId() != textureId) {
      _video->setTextureId(textureId);
    }
  } else if (_video) {
    delete _video;
    // The pointer must be cleared, since place and the next rebuild test it to learn whether a
    // view exists.
    _video = nullptr;
  }

  const bool screen = stream && stream->streamMode == StreamMode::screen;
  // The cover needs a stream that is not a screen share. It shows when the type carries no video,
  // or when video is announced but no texture has come yet.
  const bool cover = stream && !screen &&
                     (stream->streamType == StreamType::noneAudioNorVideo ||
                      stream->streamType == StreamType::audioOnly || !texture);
  _cover->setVisible(cover);

  // The tile must work before the settings cache has loaded: the defaults then.
  const bool showStats = stream && classroom::cachedSettings().debugParam.isShowStreamStatus;
  // Made when first shown: a room of many tiles that show none stays light.
  if (showStats && !_stats) makeStats();
  if (_stats) _stats->setVisible(showStats);
  // showStats implies a stream, and the overlay was made above, so neither pointer can be null
  // here.
  if (showStats) _stats->setPlainText(streamStatsText(stream->stats));

  // No stream does not count as a screen, so an empty tile still has a label: the microphone-off
  // icon, the teacher role and no name.
  _label->setVisible(!screen);
  if (!screen) {
    const bool micOn = stream && (stream->streamType == StreamType::audioOnly ||
                                  stream->streamType == StreamType::audioAndVideo);
    _labelIcon->setPixmap(roomImage(micOn ? assets::micOn : assets::micOff, 16));
    const QString role = stream && stream->clientRole == classroom::ClientRole::guest ? QStringLiteral("嘉宾")
                                                                                       : QStringLiteral("教师");
    const QString nickname = stream ? breakWord(stream->nickname) : QString();
    _labelFull = QStringLiteral("【") + role + QStringLiteral("】") + nickname;
  }
  // Comes last because it needs the texture's size and the full label text set above.
  place();
  update();
}

// Fits the picture into the tile, then enlarges it around the tile's centre moved by the pan. A
// 16:9 stream in a 400x300 tile fits as 400x225; at zoom 2 it is 800x450 and, without pan, starts
// at (-200, -75). Without a texture, 16:9 is assumed.
QRectF RoomCanvas::videoRect() const {
  const classroom::StreamPtr stream = _stream.value();
  double aspect = 16.0 / 9.0;
  if (stream && stream->texture) {
    aspect = textureAspect(static_cast<double>(stream->texture->width.value_or(0)),
                           static_cast<double>(stream->texture->height.value_or(0)));
  }
  QSizeF fitted(aspect, 1.0);
  fitted.scale(QSizeF(size()), Qt::KeepAspectRatio);
  QRectF rect(QPointF(), fitted * _zoom);
  rect.moveCenter(QRectF(this->rect()).center() + _pan);
  return rect;
}

void RoomCanvas::place() {
  // Rounds outwards to whole pixels, so no fraction of the picture is cut off.
  if (_video) _video->setGeometry(videoRect().toAlignedRect());
  _cover->setGeometry(rect());
  if (_stats) _stats->setGeometry(2, 2, std::max(0, width() - 4), std::min(100, std::max(0, height() - 4)));
  const QFontMetrics metrics(_labelText->font());
  // Takes off the side margins (8 + 8), the icon (16), the spacing (2) and 4 to spare: a tile 200
  // wide leaves 162 for the text.
  const int available = std::max(0, width() - 16 - 16 - 2 - 4);
  _labelText->setText(metrics.elidedText(_labelFull, Qt::ElideRight, available));
  _label->adjustSize();
  _label->setGeometry(0, height() - labelHeight, std::min(_label->sizeHint().width(), width()), labelHeight);
  // The order matters: the label goes above the video and the cover, then the statistics above the
  // label.
  _label->raise();
  if (_stats) _stats->raise();
}

void RoomCanvas::resizeEvent(QResizeEvent*) {
  // The allowed pan shrinks with the tile: at zoom 2 it is 200 either way for a width of 400, but
  // 100 for a width of 200.
  clampPan();
  place();
}

void RoomCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(QColor(0, 0, 0));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RoomCanvas::resetZoom() {
  _zoom = 1.0;
  _pan = QPointF();
  place();
}

// The limit is half of what the zoom adds to the tile's size, so at zoom 1 the pan returns to
// zero. The zoom must not be below 1, or std::clamp would get its bounds reversed.
void RoomCanvas::clampPan() {
  const double spareX = width() * (_zoom - 1) / 2;
  const double spareY = height() * (_zoom - 1) / 2;
  _pan.setX(std::clamp(_pan.x(), -spareX, spareX));
  _pan.setY(std::clamp(_pan.y(), -spareY, spareY));
}

void RoomCanvas::wheelEvent(QWheelEvent* event) {
  if (_maxZoom <= 1.0) {
    // An ignored event goes on to the parent widget, so wheeling over an ordinary tile is left to
    // whatever contains it.
    event->ignore();
    return;
  }
  // The factors are inverses, so a step in and a step out cancel: 1 to 1.25 and back to 1. At the
  // limit this no longer holds, as a step out from 10 gives 8.
  const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
  _zoom = std::clamp(_zoom * factor, 1.0, _maxZoom);
  clampPan();
  place();
  event->accept();
}

void RoomCanvas::mousePressEvent(QMouseEvent* event) {
  if (_maxZoom <= 1.0 || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  _dragging = true;
  _dragFrom = event->position();
}

void RoomCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) {
    event->ignore();
    return;
  }
  _pan += event->position() - _dragFrom;
  // Each move counts from the previous one. Movement beyond the limit is dropped, so the picture
  // follows as soon as the pointer turns back.
  _dragFrom = event->position();
  clampPan();
  place();
}

void RoomCanvas::mouseReleaseEvent(QMouseEvent* event) {
  _dragging = false;
  event->ignore();
}

void RoomCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  resetZoom();
  event->accept();
}

}  // namespace kelvo::classroom_ui
