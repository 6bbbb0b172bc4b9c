// Texts from outside in the plug-in's standard-output lines: written so that
// they can neither end a line early nor pass for another part of it.
#pragma once

#include <string>
#include <string_view>

namespace zevo_interact_plugin {

// Control bytes as \n, \r, \t or \xNN, a backslash or double quote with a
// backslash before it; every other byte (UTF-8 included) as it is.
std::string EscapeLogText(std::string_view text);

}  // namespace zevo_interact_plugin
