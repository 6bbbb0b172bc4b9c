// The application's process entry: starts the host with the plug-ins and the application.
#include <memory>

#include "account/account_pages.h"
#include "classroom_ui/classroom_ui_pages.h"
#include "course_select/course_select_pages.h"
#include "lessons/lesson_pages.h"
#include "core/startup/app_startup.h"
#include "core/startup/root_window.h"
#include "core/services/platform.h"
#include "login_channel_stand_in/login_channel_stand_in_registration.h"
#include "toolkit_qt/host.h"
#include "vantro_common_plugin/vantro_common_plugin_registration.h"
#include "vantro_interactive_plugin/vantro_interactive_plugin_registration.h"
#include "zevoplayer_plugin/zevo_player_plugin_registration.h"

int main(int argc, char** argv) {
  toolkit::app::Host host(argc, argv);
  kelvo::account::installAccountPages();
  kelvo::classroom_ui::installClassroomPages();
  kelvo::lessons::installLessonPages();
  kelvo::course_select::installCourseSelectPages();
  host.registerPlugin(VantroInteractivePluginRegisterWithRegistrar);
  host.registerPlugin(ZevoPlayerPluginRegisterWithRegistrar);
  host.registerPlugin(VantroCommonPluginRegisterWithRegistrar);
  // The mobile layout signs in through the platform, which Linux does not have.
  if (!kelvo::isDeskTop()) host.registerPlugin(LoginChannelStandInRegisterWithRegistrar);
  return host.run([](toolkit::app::Host& running) -> std::unique_ptr<QObject> {
    return kelvo::startApplication(running.messenger(), running.textures());
  });
}
