#include "core/net/load_failure.h"

#include "core/log/log.h"
#include "core/net/response_data.h"

namespace kelvo {

// Rethrows the stored exception to sort it by type, so `failure` must not be null. ResponseData is
// caught first and returned without a log line; the other branches log and share the text at the
// end.
QString loadFailureText(const std::exception_ptr& failure, const QString& logTag, const QString& what) {
  try {
    std::rethrow_exception(failure);
  } catch (const ResponseData& error) {
    return error.msg;
  } catch (const std::exception& error) {
    logW(logTag, what + QStringLiteral(" not read: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    logW(logTag, what + QStringLiteral(" not read"));
  }
  return responseFor(ClientError::badStatus).msg;
}

}  // namespace kelvo
