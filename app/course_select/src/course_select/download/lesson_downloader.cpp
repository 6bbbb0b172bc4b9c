/*
 * Gives the download manager a readable text for a downloader's state in its log.
 */
#include "course_select/download/lesson_downloader.h"

namespace kelvo::course_select {

QString toString(LessonDownloader::State state) {
  // Without a default case, compilers can warn about an unhandled new state; a value outside the
  // enum gives an empty string.
  switch (state) {
    case LessonDownloader::State::ready: return QStringLiteral("DownloaderState.ready");
    case LessonDownloader::State::start: return QStringLiteral("DownloaderState.start");
    case LessonDownloader::State::complete: return QStringLiteral("DownloaderState.complete");
    case LessonDownloader::State::error: return QStringLiteral("DownloaderState.error");
  }
  return {};
}

}  // namespace kelvo::course_select
