// Addresses and keys as log lines show them.
#include "zevo_player/url_for_log.h"

#include <gtest/gtest.h>

namespace ZEVO::PLAYER {
namespace {

TEST(UrlForLog, KeepsSchemeHostAndPathOnly) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://cdn.test/a/b.m3u8?sign=abc&t=1", "https://cdn.test/a/b.m3u8"},
      {"https://user:secret@cdn.test:8443/v.mp4#frag", "https://cdn.test/v.mp4"},
      {"http://[::1]:8080/x/y?k=v", "http://[::1]/x/y"},
      {"rtmp://live.test/app/stream", "rtmp://live.test/app/stream"},
      {"https://cdn.test?token=t", "https://cdn.test"},
      {"https://a@b@cdn.test/p", "https://cdn.test/p"},
      {"/local/file.m3u8?x=1", "/local/file.m3u8"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

TEST(UrlForLog, SecretsAreMasked) {
  EXPECT_EQ(SecretForLog(""), "");
  EXPECT_EQ(SecretForLog("0123456789abcdef"), "***");
}

}  // namespace
}  // namespace ZEVO::PLAYER
