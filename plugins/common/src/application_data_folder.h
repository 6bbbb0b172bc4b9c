// Where the common plug-in keeps the service's log folder on Linux: the user's
// data folder by the XDG rules stands in for the roaming application-data
// folder of the Windows build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantro_common_plugin {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the home
// folder from the password database when HOME is unset or relative); nothing
// when no home folder can be found.
std::optional<std::string> ApplicationDataFolder();

// Makes the folder and its missing parents, new ones open to the owner only.
bool CreateFolders(const std::string& folder);

// A log folder name must stay below the service's folder: no separators of
// either kind (the tools library reads backslashes as separators) and no "..".
bool IsSingleFolderName(std::string_view name);

}  // namespace vantro_common_plugin
