// The feedback form's checks and signature, apart from the page.
#pragma once

#include "core/net/form_data.h"

#include <QString>
#include <optional>

namespace kelvo::account {

// The notice of the first check that fails, or nullopt.
std::optional<QString> checkFeedback(const QString& content, const QString& contact);
// A mobile number of the listed prefixes, or an e-mail address.
bool isValidContact(const QString& contact);
// MD5 of channel id, signing key and the seconds, in this order.
QString feedbackSignature(const QString& channelId, const QString& signingKey, qint64 seconds);
// The six fields in their order.
FormData feedbackFields(const QString& content, const QString& contact, qint64 seconds);

}  // namespace kelvo::account
