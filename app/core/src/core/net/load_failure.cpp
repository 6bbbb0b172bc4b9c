#include "lessons/common/load_failure.h"

#include "core/log/log.h"
#include "core/net/response_data.h"

namespace kelvo::lessons {

QString loadFailureText(const std::exception_ptr& failure, const QString& what) {
  const QString tag = QStringLiteral("LessonPages");
  try {
    std::rethrow_exception(failure);
  } catch (const ResponseData& error) {
    return error.msg;
  } catch (const std::exception& error) {
    logW(tag, what + QStringLiteral(" not read: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    logW(tag, what + QStringLiteral(" not read"));
  }
  return responseFor(ClientError::badStatus).msg;
}

}  // namespace kelvo::lessons
