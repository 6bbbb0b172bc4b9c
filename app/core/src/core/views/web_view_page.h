// The page of the route "webview": the app bar over the web page of an address.
#pragma once

#include <QWidget>

class QBoxLayout;

namespace kelvo {

class WebViewPage : public QWidget {
  Q_OBJECT
public:
  explicit WebViewPage(QString address, QWidget* parent = nullptr);
  QString address() const { return _address; }

private:
  // Where the web engine cannot run, the page names the address and offers the system's browser.
  void addAddressInstead(QBoxLayout* layout);

  QString _address;
};

}  // namespace kelvo
