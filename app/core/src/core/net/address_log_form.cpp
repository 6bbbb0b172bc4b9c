/*
 * Cuts an address down for logging; text is parsed first, and an invalid address or one without a
 * scheme becomes a fixed placeholder.
 */
#include "core/net/address_log_form.h"

namespace kelvo {

QString addressLogForm(const QUrl& address) {
  if (!address.isValid() || address.scheme().isEmpty()) return QStringLiteral("<not an address>");
  return address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString addressLogForm(const QString& address) { return addressLogForm(QUrl(address)); }

}  // namespace kelvo
