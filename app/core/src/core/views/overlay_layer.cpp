/*
 * Shows what floats over the pages: one toast, one loading indicator, a column of timed notices,
 * and placed notices that are added and removed by id. The toast and the indicator are made on
 * first use, then hidden and shown again; relayout() positions them and the column after changes
 * and resizes. Placed notices stand on a plane of their own, which a navigator may take in as its
 * child, so the plane centres them itself and may disappear together with that navigator.
 */
#include "core/views/overlay_layer.h"

#include "core/services/clock.h"
#include "core/services/utils.h"
#include "core/views/toast.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>

namespace kelvo {

namespace {

// The layer constructed last. It becomes null by itself when that layer is destroyed.
QPointer<OverlayLayer> currentLayer;

// The box of toasts and notices; `topPadding` leaves room for a toast's mark.
QString boxStyle(const LoadingStyle& s, int topPadding = 8) {
  // arg() fills the lowest-numbered marker first, so the calls must follow the numbers: topPadding
  // comes last as %8, although %8 stands before %7 in the text.
  return QStringLiteral("QLabel { background-color: rgba(%1,%2,%3,%4); color: %5; border-radius: %6px; "
                        "padding: %8px 14px 8px 14px; font-size: %7px; }")
      .arg(s.backgroundColor.red()).arg(s.backgroundColor.green()).arg(s.backgroundColor.blue())
      .arg(s.backgroundColor.alpha()).arg(s.textColor.name()).arg(s.radius).arg(s.fontSize).arg(topPadding);
}

// A ring of dots whose opacity runs round: the fading-circle indicator.
class FadingCircle : public QWidget {
public:
  explicit FadingCircle(QWidget* parent) : QWidget(parent) {
    const LoadingStyle& s = OverlayLayer::style();
    setFixedSize(s.indicatorSize + 24, s.indicatorSize + 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Twelve steps of 100 ms. Step 12 draws the same picture as step 0, so the loop has no jump.
    _animation.setStartValue(0);
    _animation.setEndValue(12);
    _animation.setDuration(1200);
    _animation.setLoopCount(-1);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _animation.start();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const LoadingStyle& s = OverlayLayer::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.backgroundColor);
    p.drawRoundedRect(rect(), s.radius, s.radius);
    const QPointF centre = QRectF(rect()).center();
    const double r = s.indicatorSize / 2.0;
    const int step = _animation.currentValue().toInt();
    for (int i = 0; i < 12; ++i) {
      QColor dot = s.indicatorColor;
      // The dot at `step` is the faintest and the one before it fully opaque: at step 3, dot 3
      // gets 0.15 and dot 2 gets 1.0. Adding 12 keeps the remainder from going negative.
      dot.setAlphaF(0.15 + 0.85 * (((i - step + 12) % 12) / 11.0));
      p.setBrush(dot);
      const double angle = i * M_PI / 6;
      p.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * (r - 3), 3, 3);
    }
  }

private:
  QVariantAnimation _animation;
};

constexpr int toastIconSize = 30;

// The toast: its text, with a white mark above it when it has one.
class ToastLabel : public QLabel {
public:
  explicit ToastLabel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  void setIcon(ToastIcon icon) {
    _icon = icon;
    setMinimumWidth(icon == ToastIcon::none ? 0 : toastIconSize * 3);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints box and text first. The mark then spans 10 to 40 px from the top, and
    // the 44 px padding set in showToast keeps the text below it.
    QLabel::paintEvent(event);
    if (_icon == ToastIcon::none) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OverlayLayer::style().indicatorColor, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF mark((width() - toastIconSize) / 2.0, 10, toastIconSize, toastIconSize);
    if (_icon == ToastIcon::success) {
      p.drawPolyline(QPolygonF({mark.topLeft() + QPointF(4, 16), mark.topLeft() + QPointF(12, 24),
                                mark.topLeft() + QPointF(27, 7)}));
    } else {
      const QRectF cross = mark.adjusted(6, 6, -6, -6);
      p.drawLine(cross.topLeft(), cross.bottomRight());
      p.drawLine(cross.topRight(), cross.bottomLeft());
    }
  }

private:
  ToastIcon _icon = ToastIcon::none;
};

// Shared by placedNoticeWidth, which measures the text, and the box, which paints it; with two
// different fonts the text could be cut off.
QFont placedNoticeFont() {
  QFont font;
  font.setPixelSize(14);
  font.setWeight(QFont::Normal);
  return font;
}

// One placed notice: the icon, then the text on one line, never wrapped.
class PlacedNoticeBox : public QWidget {
public:
  PlacedNoticeBox(const OverlayLayer::PlacedNotice& notice, QWidget* parent)
      : QWidget(parent), _text(notice.text), _icon(notice.icon), _top(notice.top) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(placedNoticeFont());
    resize(OverlayLayer::placedNoticeWidth(_text), OverlayLayer::placedNoticeHeight);
  }

  const QString& text() const { return _text; }
  void place(int layerWidth) { move((layerWidth - width()) / 2, _top); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xf3, 0xf5));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    const QRectF iconBox(13, (height() - 18) / 2.0, 18, 18);
    if (!_icon.isNull()) p.drawPixmap(iconBox.toRect(), _icon);
    p.setPen(Qt::black);
    // The text starts at 39, after a 13 px margin, the 18 px icon and an 8 px gap. Another 24 px
    // stay free on the right, which makes up the 63. Without an icon its place stays empty.
    p.drawText(QRectF(13 + 18 + 8, 0, width() - 63, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
  }

private:
  QString _text;
  QPixmap _icon;
  int _top;
};

// The placed notices' own layer: it centres them again when it resizes,
// wherever it stands.
class PlacedNoticePlane : public QWidget {
public:
  explicit PlacedNoticePlane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

protected:
  void resizeEvent(QResizeEvent*) override {
    // Each direct child is placed as a notice box, so nothing else may be put on the plane.
    for (PlacedNoticeBox* box : findChildren<PlacedNoticeBox*>(QString(), Qt::FindDirectChildrenOnly)) {
      box->place(width());
    }
  }
};

}  // namespace

// One object for all layers, which callers can change. A toast or timed notice takes its values
// when it is shown, the indicator its size when it is made and its colours at each paint.
LoadingStyle& OverlayLayer::style() {
  static LoadingStyle loadingStyle;
  return loadingStyle;
}

OverlayLayer* OverlayLayer::current() { return currentLayer; }

OverlayLayer::OverlayLayer(QWidget* parent) : QWidget(parent), _toastTimer(Clock::instance().createTimer()) {
  setAttribute(Qt::WA_TransparentForMouseEvents, style().userInteractions);
  setAttribute(Qt::WA_NoSystemBackground);
  _toastTimer->setSingleShot(true);
  _toastTimer->setCallback([this] {
    if (_toast) _toast->hide();
  });
  connect(&Toast::instance(), &Toast::shown, this, &OverlayLayer::showToast);
  currentLayer = this;
  ensurePlacedPlane();
  if (parent) setGeometry(parent->rect());
}

OverlayLayer::~OverlayLayer() = default;

// Style, mark and text must be set before adjustSize(), as all three affect the box's size, and
// the toast must be shown before relayout(), which passes over a hidden one. A new toast takes
// over the label of the last.
void OverlayLayer::showToast(const QString& text, ToastIcon icon) {
  if (!_toast) _toast = new ToastLabel(this);
  auto& toast = static_cast<ToastLabel&>(*_toast);
  // The mark takes room above the text, inside the box.
  toast.setStyleSheet(boxStyle(style(), icon == ToastIcon::none ? 8 : 8 + toastIconSize + 6));
  toast.setIcon(icon);
  _toastIcon = icon;
  toast.setText(text);
  toast.adjustSize();
  toast.show();
  toast.raise();
  relayout();
  _toastTimer->start(style().toastDuration);
}

// Calls aren't counted: one dismissLoading() hides the indicator however many calls came before.
void OverlayLayer::showLoading(const QString& status) {
  if (!_loading) _loading = new FadingCircle(this);
  QWidget& loading = *_loading;
  loading.setToolTip(status);
  loading.show();
  relayout();
}

void OverlayLayer::dismissLoading() {
  if (_loading) _loading->hide();
}

void OverlayLayer::showNotice(const QString& text, std::chrono::milliseconds lifetime) {
  auto* notice = new QLabel(text, this);
  notice->setStyleSheet(boxStyle(style()));
  notice->adjustSize();
  notice->show();
  _notices.push_back(notice);
  relayout();
  Clock::instance().singleShot(lifetime, notice, [this, notice] {
    // Taken off the list before it is deleted, so that relayout() no longer counts it and the
    // notices below move up.
    std::erase(_notices, notice);
    notice->deleteLater();
    relayout();
  });
}

int OverlayLayer::placedNoticeWidth(const QString& text) {
  // Rounded up so that no fraction of the text is lost: 99.2 px of text gives a box of 163.
  return qCeil(Utils::boundingTextSize(text, placedNoticeFont()).width()) + 63;
}

void OverlayLayer::ensurePlacedPlane() {
  // At first, and again once a navigator that had taken the plane in is gone:
  // the notices come back here, under the toasts.
  if (_placedPlane) return;
  _placedPlane = new PlacedNoticePlane(this);
  _placedPlane->setGeometry(rect());
  _placedPlane->lower();
  _placedPlane->show();
}

// Ids rise by one and aren't given twice by a layer, so an id kept after its removal can't hit a
// later notice.
OverlayLayer::NoticeId OverlayLayer::addPlacedNotice(const PlacedNotice& notice) {
  ensurePlacedPlane();
  auto* box = new PlacedNoticeBox(notice, _placedPlane);
  box->place(_placedPlane->width());
  box->show();
  box->raise();
  const NoticeId id = _nextPlacedId++;
  _placed.emplace_back(id, box);
  return id;
}

void OverlayLayer::removePlacedNotice(NoticeId id) {
  const auto found = std::find_if(_placed.begin(), _placed.end(), [id](const auto& entry) { return entry.first == id; });
  if (found == _placed.end()) return;
  QPointer<QWidget> box = found->second;
  _placed.erase(found);
  // The box may have been deleted with its plane; its entry is dropped all the same.
  if (!box) return;
  box->hide();
  box->deleteLater();
}

QRect OverlayLayer::placedNoticeGeometry(NoticeId id) const {
  for (const auto& [placedId, box] : _placed) {
    if (placedId == id && box) return box->geometry();
  }
  return {};
}

QStringList OverlayLayer::placedNoticeTexts() const {
  QStringList texts;
  for (const auto& entry : _placed) {
    if (entry.second) texts << static_cast<const PlacedNoticeBox*>(entry.second.data())->text();
  }
  return texts;
}

// A toast whose time is up is only hidden and keeps its text, so visibility has to be checked.
QString OverlayLayer::toastText() const { return _toast && _toast->isVisible() ? _toast->text() : QString(); }

QRect OverlayLayer::toastGeometry() const { return _toast && _toast->isVisible() ? _toast->geometry() : QRect(); }

ToastIcon OverlayLayer::toastIcon() const { return _toast && _toast->isVisible() ? _toastIcon : ToastIcon::none; }

bool OverlayLayer::isLoadingShown() const { return _loading && _loading->isVisible(); }

QStringList OverlayLayer::noticeTexts() const {
  QStringList texts;
  for (const QLabel* notice : _notices) texts << notice->text();
  return texts;
}

void OverlayLayer::resizeEvent(QResizeEvent*) { relayout(); }

void OverlayLayer::relayout() {
  // `top` is where the next notice goes. A plain toast 36 px high at the top sits at 40 and moves
  // the first notice to 84; a toast with a mark takes no room in the column.
  int top = 40;
  if (_toast && _toast->isVisible()) {
    if (_toastIcon != ToastIcon::none) {
      // A toast with a mark stands in the middle, where the loading indicator does.
      _toast->move((width() - _toast->width()) / 2, (height() - _toast->height()) / 2);
    } else {
      const int y = style().toastAtTop ? top : height() - _toast->height() - 40;
      _toast->move((width() - _toast->width()) / 2, y);
      top = y + _toast->height() + 8;
    }
  }
  for (QLabel* notice : _notices) {
    notice->move((width() - notice->width()) / 2, top);
    top += notice->height() + 8;
  }
  if (_loading) _loading->move((width() - _loading->width()) / 2, (height() - _loading->height()) / 2);
  // A plane that a navigator has taken in is sized by that navigator, so it is left alone here.
  if (_placedPlane && _placedPlane->parentWidget() == this) _placedPlane->setGeometry(rect());
}

}  // namespace kelvo
