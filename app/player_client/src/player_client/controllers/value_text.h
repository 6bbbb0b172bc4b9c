// Text forms of value fields for the controller values' log lines.
#pragma once

#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>

namespace kelvo::player_client::value_text {

QString of(bool flag);
QString of(int number);
QString of(double number);
QString of(const std::optional<QString>& text);
QString of(const std::optional<QSizeF>& size);
QString of(const std::optional<double>& number);
QString of(std::chrono::milliseconds span);
QString of(const std::optional<std::chrono::milliseconds>& span);

}  // namespace kelvo::player_client::value_text
