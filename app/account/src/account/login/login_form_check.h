// The sign-in form's checks before anything is sent, in their order.
#pragma once

#include <QString>
#include <optional>

namespace kelvo::account {

// The text of the first check that fails, or nullopt when the form may be sent.
std::optional<QString> checkLoginForm(const QString& phone, const QString& password, const QString& captchaText,
                                      bool captchaShown);
// Exactly 11 ASCII digits beginning with 13 to 19.
bool isMobilePhoneNumber(const QString& phone);

}  // namespace kelvo::account
