/*
 * Registers one factory for each of the live, playback and desktop playback pages, so they can be
 * created by page id.
 */
#include "lesson_pages.h"

#include "desktop/playback_desktop.h"
#include "mobile/live/live_page.h"
#include "mobile/vod/playback_page.h"
#include "startup/pages.h"
#include "startup/playback_desktop_argument.h"

namespace kelvo::lessons {

void installLessonPages() {
  Pages::setFactory(PageId::LivePage, [](const QVariant&) -> QWidget* { return new live::LivePage; });
  Pages::setFactory(PageId::PlaybackPage, [](const QVariant&) -> QWidget* { return new vod::PlaybackPage; });
  Pages::setFactory(PageId::PlaybackDesktop, [](const QVariant& argument) -> QWidget* {
    // A variant that holds no such argument yields a default-constructed one, and the page is
    // built from its defaults.
    const auto route = argument.value<PlaybackDesktopArgument>();
    return new PlaybackDesktop(route.lesson, route.dayTimeText, route.index);
  });
}

}  // namespace kelvo::lessons
