// "coreOnAppStart": the tools library's level and its start-up with the log folder.
#include "vantro_common_plugin.h"

#include <cstdio>
#include <string>

#include "application_data_folder.h"
#include "plugin_arguments/argument_getters.h"
#include "sdk_config_record.h"
#include "zevo_tools/log.h"
#include "zevo_tools/sdk_config.h"

namespace vantro_common_plugin {

namespace {

using plugin_arguments::GetStringArg;

// The application sends its level's position in trace, debug, info, warn,
// error, alarm, fatal, none; only trace, debug, info and error carry over, the
// rest (warn included) switch the tools library's logging off.
ZEVO::ZEVOSdk::E_LOG_LEVEL ToolsLevel(int32_t application_level) {
  switch (application_level) {
    case 0:
    case 1:
    case 2:
    case 4:
      return static_cast<ZEVO::ZEVOSdk::E_LOG_LEVEL>(application_level);
    default:
      return ZEVO::ZEVOSdk::E_LOG_NONE;
  }
}

}  // namespace

VantroCommonPlugin::VantroCommonPlugin(toolkit::PluginRegistrar* registrar)
    : channel_(registrar->messenger(), "com.zevocast.common") {
  channel_.SetMethodCallHandler(
      [this](const toolkit::MethodCall& call, auto result) { HandleMethodCall(call, std::move(result)); });
}

VantroCommonPlugin::~VantroCommonPlugin() { channel_.SetMethodCallHandler(nullptr); }

void VantroCommonPlugin::HandleMethodCall(const toolkit::MethodCall& call,
                                          std::unique_ptr<toolkit::MethodResult> result) {
  std::printf("VantroCommonPlugin %s\n", call.method_name().c_str());
  const toolkit::EncodableMap* given = plugin_arguments::ArgumentMapOrEmpty(call);
  if (given == nullptr) return plugin_arguments::ReplyBadArguments(*result);
  if (call.method_name() != "coreOnAppStart") return result->NotImplemented();
  if (plugin_arguments::RefuseEmptyArguments(*given, *result)) return;
  const toolkit::EncodableMap& arguments = *given;

  const std::string app_id = GetStringArg(arguments, "appId");
  const std::string app_version = GetStringArg(arguments, "appVer");
  const int32_t level = plugin_arguments::GetIntArg(arguments, "logLevel");
  const std::string log_folder_name = GetStringArg(plugin_arguments::GetMapArg(arguments, "ops"), "logFolder");
  if (!IsSingleFolderName(log_folder_name)) {
    std::printf("VantroCommonPlugin coreOnAppStart: refused logFolder \"%s\"\n", log_folder_name.c_str());
    return result->Error(plugin_arguments::kBadArgumentsCode, "logFolder must be a single folder name");
  }

  ZEVO::ZEVOSdk::SetLogLevel(ToolsLevel(level));

  const std::optional<std::string> data_folder = ApplicationDataFolder();
  if (!data_folder || !CreateFolders(*data_folder)) {
    std::printf("VantroCommonPlugin coreOnAppStart: no application data folder, logging stays where it is\n");
    return result->Success();
  }
  const std::string log_folder = *data_folder + "/TarnVideoCloud/" + log_folder_name;
  if (!FitsLogFolder(log_folder)) {
    std::printf(
        "VantroCommonPlugin coreOnAppStart: log folder path of %zu bytes does not fit its %zu-byte field, "
        "logging stays where it is: %s\n",
        log_folder.size(), sizeof(ZEVO::ZEVOSdk::ZEVOSdkConfig::logFolder) - 1, log_folder.c_str());
    return result->Success();
  }
  const ZEVO::ZEVOSdk::ZEVOSdkConfig config = BuildSdkConfig(app_id, app_version, log_folder);
  ZEVO::ZEVOSdk::Init(&config);
  result->Success();
}

}  // namespace vantro_common_plugin
