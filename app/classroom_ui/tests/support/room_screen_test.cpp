// The base of the classroom screens' tests.
#include "room_screen_test.h"

#include "classroom_ui/notices/easy_overlay.h"
#include "qt_test_env.h"
#include "core/services/platform.h"
#include "core/services/window_close_hook.h"

namespace kelvo::testing {

// The shared state is reset before the host exists, so its window starts from a clean application.
void RoomScreenTest::SetUp() {
  resetAppState();
  host = std::make_unique<ScreenHost>(_screen);
}

void RoomScreenTest::TearDown() {
  // Goes first, while the fake room system and clock that its pages use are still alive; the
  // shared notices and overrides are cleared after that.
  host.reset();
  classroom_ui::EasyOverlay::instance().removeAll();
  WindowCloseHook::setHandler({});
  Platform::setOverride(std::nullopt);
}

classroom_ui::Room* RoomScreenTest::openRoom() {
  auto* page = new classroom_ui::Room(QStringLiteral("Kelvo"), QStringLiteral("[RoomUI] "), QStringLiteral("301"), room);
  host->push(page);
  return page;
}

}  // namespace kelvo::testing
