/*
 * Registers a builder for each of three page ids; a page widget is constructed when its builder
 * runs, not here, and the two mobile builders ignore their argument.
 */
#include "lessons/lesson_pages.h"

#include "lessons/desktop/playback_desktop.h"
#include "lessons/mobile/live/live_page.h"
#include "lessons/mobile/vod/playback_page.h"
#include "core/startup/pages.h"
#include "core/startup/playback_desktop_argument.h"

namespace kelvo::lessons {

void installLessonPages() {
  Pages::setFactory(PageId::LivePage, [](const QVariant&) -> QWidget* { return new live::LivePage; });
  Pages::setFactory(PageId::PlaybackPage, [](const QVariant&) -> QWidget* { return new vod::PlaybackPage; });
  Pages::setFactory(PageId::PlaybackDesktop, [](const QVariant& argument) -> QWidget* {
    // A variant that cannot convert yields a default-constructed argument.
    const auto route = argument.value<PlaybackDesktopArgument>();
    return new PlaybackDesktop(route.lesson, route.dayTimeText, route.index);
  });
}

}  // namespace kelvo::lessons
