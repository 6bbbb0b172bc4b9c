/*
 * Forwards the tag and message unchanged to the Logger method of the same level, which decides
 * whether anything is written.
 */
#include "core/log/log.h"

#include "core/log/logger.h"

namespace kelvo {

void logD(const QString& tag, const QVariant& message) { Logger::d(tag, message); }
void logI(const QString& tag, const QVariant& message) { Logger::i(tag, message); }
void logW(const QString& tag, const QVariant& message) { Logger::w(tag, message); }
void logE(const QString& tag, const QVariant& message) { Logger::e(tag, message); }

}  // namespace kelvo
