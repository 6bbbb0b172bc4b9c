// A sign-in refused by the user centre: its "errno" and "errmsg".
#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace kelvo::account {

class PelmLoginException : public std::exception {
public:
  PelmLoginException(std::optional<qint64> code, std::optional<QString> message);

  std::optional<qint64> code() const { return _code; }
  std::optional<QString> message() const { return _message; }
  // The message, or "PelmLoginException" without one.
  QString toString() const;
  const char* what() const noexcept override { return _what.c_str(); }

private:
  std::optional<qint64> _code;
  std::optional<QString> _message;
  std::string _what;
};

}  // namespace kelvo::account
