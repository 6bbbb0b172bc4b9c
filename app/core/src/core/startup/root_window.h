// The application's window: the root view under the overlay layer.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kelvo {

class MyApp;
class OverlayLayer;

class RootWindow : public QWidget {
  Q_OBJECT
public:
  explicit RootWindow(QWidget* parent = nullptr);

  // Makes a new root view in place of the current one and shows the window.
  void startRootView();
  MyApp* rootView() const { return _root; }
  OverlayLayer* overlay() const { return _overlay; }
  int rootViewStarts() const { return _starts; }

  // The window of the running application.
  static RootWindow* current();

Q_SIGNALS:
  void rootViewStarted(kelvo::MyApp* root);

protected:
  void resizeEvent(QResizeEvent* event) override;
  // Asks the window-close hook first; closes only on its yes.
  void closeEvent(QCloseEvent* event) override;

private:
  void closeAsked(bool close);

  MyApp* _root = nullptr;        // a child, replaced by startRootView
  OverlayLayer* _overlay;        // a child, always on top
  int _starts = 0;
  bool _closeApproved = false;   // the hook said yes: the next close goes through
  bool _closeAsked = false;      // a question is open: further requests wait for it
};

}  // namespace kelvo
