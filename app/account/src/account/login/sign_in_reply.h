// Reading the user centre's sign-in reply: the account's three values, a
// refusal (PelmLoginException) or a reply that cannot be read.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace kelvo::account {

// A reply that is not a JSON object, or that lacks the account's values.
class SignInReplyError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct UserCentreAccount {
  QString n, t, nid;
};

// Throws PelmLoginException when "errno" is absent or not 0, SignInReplyError
// when the body is not a JSON object, "errno" is neither an integer nor decimal
// text, or "user" lacks one of "n", "t" and "nid" (or has it empty).
UserCentreAccount decodeSignInReply(const QByteArray& body);

}  // namespace kelvo::account
