// What a page tells the user when a backend request fails: the backend's or
// the client's own message, and for a reply the client could not read (not
// the envelope, or data of another shape) the text of a reply the server got
// wrong, with a log line that says why.
#pragma once

#include <QString>
#include <exception>

namespace kelvo {

// `what` names the request in the log line, which carries `logTag`.
QString loadFailureText(const std::exception_ptr& failure, const QString& logTag, const QString& what);

}  // namespace kelvo
