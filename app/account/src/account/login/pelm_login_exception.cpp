/*
 * Builds the text once at construction, so what() can return a pointer that lives as long as the
 * exception.
 */
#include "account/login/pelm_login_exception.h"

namespace kelvo::account {

// _what is built from _message, which must therefore stay declared before it.
PelmLoginException::PelmLoginException(std::optional<qint64> code, std::optional<QString> message)
    : _code(code), _message(std::move(message)), _what(toString().toStdString()) {}

QString PelmLoginException::toString() const { return _message ? *_message : QStringLiteral("PelmLoginException"); }

}  // namespace kelvo::account
