// The four leveled log functions every part of the application writes through.
#pragma once

#include <QString>
#include <QVariant>

namespace kelvo {

void logD(const QString& tag, const QVariant& message);
void logI(const QString& tag, const QVariant& message);
void logW(const QString& tag, const QVariant& message);
void logE(const QString& tag, const QVariant& message);

}  // namespace kelvo
