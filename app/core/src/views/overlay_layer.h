// The overlays above every page: toasts at the top, the loading indicator and
// notices. The page underneath stays usable.
#pragma once

#include <QColor>
#include <QLabel>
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

  void showToast(const QString& text);
  void showLoading(const QString& status = {});
  void dismissLoading();
  // A message that stays for `lifetime`, stacked under the earlier ones.
  void showNotice(const QString& text, std::chrono::milliseconds lifetime);

  QString toastText() const;
  bool isLoadingShown() const;
  QStringList noticeTexts() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void relayout();

  QLabel* _toast = nullptr;            // children of the layer
  std::unique_ptr<Timer> _toastTimer;
  QWidget* _loading = nullptr;
  std::vector<QLabel*> _notices;
};

}  // namespace kelvo
