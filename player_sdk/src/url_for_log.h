// Play and download addresses in log lines: scheme, host and path only, so that
// credentials, tokens and signed query strings never reach a log file.
#pragma once

#include <string>
#include <string_view>

namespace ZEVO::PLAYER {

// "https://user:pw@cdn.example:8443/a/b.m3u8?sign=x#t" gives
// "https://cdn.example/a/b.m3u8"; a text without a scheme keeps its path part.
std::string UrlForLog(std::string_view url);

// A stand-in for a secret: "" stays "", anything else becomes "***".
std::string_view SecretForLog(std::string_view secret);

}  // namespace ZEVO::PLAYER
