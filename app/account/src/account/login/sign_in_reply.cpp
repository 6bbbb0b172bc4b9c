/*
 * Turns the reply's body into the account's values or an exception. The errno is judged before the
 * user object is looked at, so a refusal that carries no user is still reported as a refusal, with
 * its code and message, and not as an unreadable reply.
 */
#include "account/login/sign_in_reply.h"

#include "account/login/pelm_login_exception.h"
#include "core/models/json_fields.h"
#include "core/models/json_text.h"

#include <optional>

namespace kelvo::account {

namespace {

// Accepts a number or text, so 0, "0" and " 0 " all give 0. An absent or null errno gives no code,
// while text such as "abc" throws.
std::optional<qint64> errnoOf(const Json& reply) {
  const auto found = reply.find("errno");
  if (found == reply.end() || found->is_null()) return std::nullopt;
  if (found->is_string()) {
    bool ok = false;
    const qint64 code = QString::fromStdString(found->get<std::string>()).trimmed().toLongLong(&ok);
    if (!ok) throw SignInReplyError("the reply's errno is text that is not a number");
    return code;
  }
  if (found->is_number_integer() || found->is_number_unsigned()) return found->get<qint64>();
  throw SignInReplyError("the reply's errno is neither an integer nor text");
}

std::optional<QString> messageOf(const Json& reply) {
  const auto found = reply.find("errmsg");
  if (found == reply.end() || found->is_null()) return std::nullopt;
  return displayText(*found);
}

// An empty text is refused like a missing one, so a decoded account has no blank value.
QString accountValue(const Json& user, const char* key) {
  const auto found = user.find(key);
  if (found == user.end() || !found->is_string() || found->get<std::string>().empty()) {
    throw SignInReplyError(std::string("the reply's user has no \"") + key + "\"");
  }
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

UserCentreAccount decodeSignInReply(const QByteArray& body) {
  Json reply;
  try {
    reply = Json::parse(body.constData(), body.constData() + body.size());
  } catch (const Json::exception&) {
    throw SignInReplyError("the reply is not JSON");
  }
  if (!reply.is_object()) throw SignInReplyError("the reply is not a JSON object");
  const std::optional<qint64> code = errnoOf(reply);
  // An optional without a value compares unequal to 0, so a reply without errno is thrown here as
  // a refusal with no code.
  if (code != 0) throw PelmLoginException(code, messageOf(reply));
  const auto user = reply.find("user");
  if (user == reply.end() || !user->is_object()) throw SignInReplyError("the reply has no user");
  return {accountValue(*user, "n"), accountValue(*user, "t"), accountValue(*user, "nid")};
}

}  // namespace kelvo::account
