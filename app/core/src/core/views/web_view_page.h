// The page of the route "webview". This build has no embedded web engine, so
// it names the address and opens it in the system's browser on request.
#pragma once

#include <QWidget>

namespace kelvo {

class WebViewPage : public QWidget {
  Q_OBJECT
public:
  explicit WebViewPage(QString address, QWidget* parent = nullptr);
  QString address() const { return _address; }

private:
  QString _address;
};

}  // namespace kelvo
