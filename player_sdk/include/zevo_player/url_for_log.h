// Play and download addresses in log lines: scheme, host and path only, so that
// credentials, tokens and signed query strings never reach a log file. Shared
// with the player plug-in, which prints the addresses it is given.
#pragma once

#include <string>
#include <string_view>

namespace ZEVO::PLAYER {

// "https://user:pw@cdn.example:8443/a/b.m3u8?sign=x#t" gives
// "https://cdn.example/a/b.m3u8"; a text without a scheme keeps its path part.
inline std::string UrlForLog(std::string_view url) {
  const size_t end = url.find_first_of("?#");
  std::string_view rest = url.substr(0, end);
  std::string out;
  const size_t scheme_end = rest.find("://");
  if (scheme_end != std::string_view::npos) {
    out.append(rest.substr(0, scheme_end + 3));
    rest.remove_prefix(scheme_end + 3);
    const size_t path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 literal keeps its brackets; a port after it or after a name goes.
    const size_t port = authority.starts_with('[') ? authority.find("]:") : authority.rfind(':');
    if (port != std::string_view::npos) authority = authority.substr(0, authority.starts_with('[') ? port + 1 : port);
    out.append(authority);
  }
  out.append(rest);
  return out;
}

// A stand-in for a secret: "" stays "", anything else becomes "***".
inline std::string_view SecretForLog(std::string_view secret) { return secret.empty() ? "" : "***"; }

}  // namespace ZEVO::PLAYER
