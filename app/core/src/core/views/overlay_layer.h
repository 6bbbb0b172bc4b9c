// The overlays above every page: toasts at the top, the loading indicator and
// notices. The page underneath stays usable.
#pragma once

#include "core/views/toast.h"

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

namespace kelvo {

class Timer;

// The look of the loading indicator and toasts.
struct LoadingStyle {
  int indicatorSize = 40;
  int radius = 5;
  int fontSize = 14;
  QColor textColor = Qt::white;
  QColor indicatorColor = Qt::white;
  QColor backgroundColor = QColor(0, 0, 0, 102);
  QColor maskColor = Qt::transparent;
  std::chrono::milliseconds toastDuration{2000};
  bool toastAtTop = true;
  bool userInteractions = true;
  bool dismissOnTap = false;
};

class OverlayLayer : public QWidget {
  Q_OBJECT
public:
  explicit OverlayLayer(QWidget* parent);
  ~OverlayLayer() override;

  // The layer of the application's window (the last one made).
  static OverlayLayer* current();
  static LoadingStyle& style();

  void showToast(const QString& text, ToastIcon icon = ToastIcon::none);
  void showLoading(const QString& status = {});
  void dismissLoading();
  // A message that stays for `lifetime`, stacked under the earlier ones.
  void showNotice(const QString& text, std::chrono::milliseconds lifetime);

  // A notice that its caller places and removes: a light rounded box with an
  // optional 18x18 icon before one line of black text, at `top` and centred
  // across its plane (again whenever the plane resizes). It stays until removed.
  struct PlacedNotice {
    QString text;
    QPixmap icon;  // a null icon leaves an empty box of the icon's size
    int top = 0;
  };
  using NoticeId = quint64;
  // Box width for `text`: the text's one-line width plus 63 (13 before the
  // icon, 18 icon, 8 gap, 24 after the text); the box is 36 high.
  static int placedNoticeWidth(const QString& text);
  static constexpr int placedNoticeHeight = 36;
  NoticeId addPlacedNotice(const PlacedNotice& notice);
  // Ids that are unknown or already removed are ignored.
  void removePlacedNotice(NoticeId id);
  // In the plane's coordinates, which are the layer's while the plane covers it.
  QRect placedNoticeGeometry(NoticeId id) const;
  QStringList placedNoticeTexts() const;
  // The widget that holds the placed notices, over the whole layer at first.
  // A navigator may take it in (Navigator::keepUnderDialogs), so that its
  // dialogs are drawn over the notices while toasts stay on top.
  QWidget* placedNoticePlane() const { return _placedPlane; }

  QString toastText() const;
  ToastIcon toastIcon() const;
  QRect toastGeometry() const;
  bool isLoadingShown() const;
  QStringList noticeTexts() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void relayout();
  // Makes the placed notices' plane over the whole layer when there is none.
  void ensurePlacedPlane();

  QLabel* _toast = nullptr;            // children of the layer
  ToastIcon _toastIcon = ToastIcon::none;
  std::unique_ptr<Timer> _toastTimer;
  QWidget* _loading = nullptr;
  std::vector<QLabel*> _notices;
  QPointer<QWidget> _placedPlane;  // a child until a navigator takes it in
  std::vector<std::pair<NoticeId, QPointer<QWidget>>> _placed;  // children of the plane, in the order added
  NoticeId _nextPlacedId = 1;
};

}  // namespace kelvo
