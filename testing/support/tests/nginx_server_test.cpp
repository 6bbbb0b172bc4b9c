// The private nginx serves fixtures over HTTP(S), refuses /forbidden/,
// throttles slow locations and relays live RTMP.
#include "kelvo_testing/nginx_server.h"

#include <gtest/gtest.h>


#include "http_get.h"
#include "kelvo_testing/background_process.h"
#include "kelvo_testing/files.h"
#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/temporary_directory.h"
#include "kelvo_testing/test_certificates.h"

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;


// Starts NginxServer on a folder and looks at it from outside: httpGet shows exact statuses,
// headers and bodies, while probeMedia shows that a media client can read the stream. Plain,
// throttled and HTTPS delivery of the HLS fixture all go through expectHlsVod, so they must give
// the same result. An ASSERT that fails in that helper returns from the helper only, not from the
// calling test. The server lives as long as its object, which the last test checks by connecting
// after the scope has ended.
void expectHlsVod(const MediaInfo& info) {
  EXPECT_EQ(info.formatName, "hls");
  EXPECT_NEAR(info.durationSeconds, 10.0, 0.15);
  ASSERT_NE(info.video(), nullptr);
  EXPECT_EQ(info.video()->codecName, "h264");
  EXPECT_EQ(info.video()->width, 320);
  ASSERT_NE(info.audio(), nullptr);
  EXPECT_EQ(info.audio()->codecName, "aac");
}

TEST(NginxServer, ServesTheHlsFixtureThatFfprobeReads) {
  NginxServer nginx(hlsVod().parent_path());
  expectHlsVod(probeMedia(nginx.url("/index.m3u8")));
}

TEST(NginxServer, AnswersWithMediaTypesAndForbiddenPath) {
  // The test adds files, so it serves a copy and leaves the fixture's own folder, which other
  // tests serve directly, unchanged.
  TemporaryDirectory root("nginx-root");
  std::filesystem::copy(hlsVod().parent_path(), root.path());
  std::filesystem::copy_file(h264AacMp4(), root.path() / "clip.mp4");
  // The bytes are still MP4; only the extension differs, so the expected video/x-flv must come
  // from the file name.
  std::filesystem::copy_file(h264AacMp4(), root.path() / "clip.flv");
  std::filesystem::create_directory(root.path() / "forbidden");
  // The file really exists, so a 403 means refusal and cannot be mistaken for a missing file,
  // which gives 404.
  writeFile(root.path() / "forbidden" / "secret.txt", "not for you");
  NginxServer nginx(root.path());

  const struct {
    const char* path;
    int status;
    const char* contentType;
  } cases[] = {
      {"/index.m3u8", 200, "application/vnd.apple.mpegurl"},
      {"/index0.ts", 200, "video/mp2t"},
      {"/clip.mp4", 200, "video/mp4"},
      {"/clip.flv", 200, "video/x-flv"},
      {"/missing.mp4", 404, nullptr},
      {"/forbidden/secret.txt", 403, nullptr},
      {"/forbidden/", 403, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const HttpReply reply = httpGet(nginx.httpPort(), c.path);
    EXPECT_EQ(reply.status, c.status) << reply.headers;
    // A null type leaves the header unchecked, as for the error replies.
    if (c.contentType != nullptr) {
      EXPECT_EQ(reply.header("Content-Type"), c.contentType);
    }
  }
  EXPECT_EQ(httpGet(nginx.httpPort(), "/clip.mp4").body, readFile(root.path() / "clip.mp4"));
}

TEST(NginxServer, SlowLocationServesTheSameFilesUnderARateLimit) {
  const std::filesystem::path playlist = hlsVod();
  NginxOptions options;
  // The rate is in bytes per second: 4 * 1024 * 1024 is the 4194304 looked for in the
  // configuration below.
  options.slowLocations = {{"/slow/", 4 * 1024 * 1024}};
  NginxServer nginx(playlist.parent_path(), options);

  const std::string config = readFile(nginx.configFile());
  const size_t location = config.find("location /slow/");
  ASSERT_NE(location, std::string::npos) << config;
  // The search starts at the location found above, so a limit written earlier in the file does not
  // count.
  EXPECT_NE(config.find("limit_rate 4194304;", location), std::string::npos) << config;

  const HttpReply slow = httpGet(nginx.httpPort(), "/slow/index0.ts");
  EXPECT_EQ(slow.status, 200);
  // The prefix is not part of the file path: /slow/index0.ts must give the bytes of index0.ts in
  // the served folder.
  EXPECT_EQ(slow.body, readFile(playlist.parent_path() / "index0.ts"));
  expectHlsVod(probeMedia(nginx.url("/slow/index.m3u8")));
}

TEST(NginxServer, RejectsABadSlowLocation) {
  TemporaryDirectory root("nginx-root");
  NginxOptions options;
  // The name lacks the slashes around it that the accepted "/slow/" has.
  options.slowLocations = {{"slow", 100}};
  EXPECT_THROW(NginxServer(root.path(), options), std::invalid_argument);
  EXPECT_THROW(NginxServer(root.path() / "missing"), std::invalid_argument);
}

TEST(NginxServer, HttpsIsVerifiedAgainstTheTestAuthority) {
  NginxOptions options;
  options.https = true;
  NginxServer nginx(hlsVod().parent_path(), options);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(nginx.url("/index.m3u8").rfind("https://127.0.0.1:", 0), 0u);
  const std::string ca = TestCertificates::shared().caCertificate.string();
  // ffmpeg's TLS client does not check certificates unless tls_verify is set, and without it the
  // refusal below could not be shown.
  expectHlsVod(probeMedia(nginx.url("/index.m3u8"), {"-tls_verify", "1", "-ca_file", ca}));
  // Without the test authority the same server is refused.
  EXPECT_THROW(probeMedia(nginx.url("/index.m3u8"), {"-tls_verify", "1", "-ca_file", "/dev/null"}),
               std::runtime_error);
}

TEST(NginxServer, RelaysALivePublishOverRtmp) {
  TemporaryDirectory root("nginx-root");
  NginxOptions options;
  options.rtmp = true;
  NginxServer nginx(root.path(), options);
  ASSERT_NE(nginx.rtmpPort(), 0);
  const std::string url = nginx.rtmpUrl("lesson");
  EXPECT_EQ(url, "rtmp://127.0.0.1:" + std::to_string(nginx.rtmpPort()) + "/live/lesson");

  // With -re the file is sent at playing speed and -stream_loop -1 repeats it without end.
  // Otherwise the four-second clip would be copied at once, and the publisher would be gone before
  // the player had probed it and before running() is checked.
  BackgroundProcess publisher({"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
                               h264AacMp4().string(), "-c", "copy", "-f", "flv", url});
  // A player that comes first waits for the publisher, so no ordering is needed.
  const MediaInfo info = probeMedia(url, {"-rw_timeout", "20000000"}, 30s);
  // RTMP carries its media as FLV, so that is the format the probe reports.
  EXPECT_EQ(info.formatName, "flv");
  ASSERT_NE(info.video(), nullptr) << publisher.output();
  EXPECT_EQ(info.video()->codecName, "h264");
  EXPECT_EQ(info.video()->width, 320);
  ASSERT_NE(info.audio(), nullptr) << publisher.output();
  EXPECT_EQ(info.audio()->codecName, "aac");
  EXPECT_TRUE(publisher.running()) << publisher.output();
}

TEST(NginxServer, StopsWhenDestroyed) {
  TemporaryDirectory root("nginx-root");
  uint16_t port = 0;
  {
    NginxOptions options;
  options.rtmp = true;
  NginxServer nginx(root.path(), options);
    port = nginx.httpPort();
    // Any HTTP answer will do, and an empty folder gives 404. It proves the server was up, so the
    // exception after the scope comes from its end.
    EXPECT_EQ(httpGet(port, "/nothing").status, 404);
  }
  EXPECT_THROW(httpGet(port, "/nothing"), std::runtime_error);
}

}  // namespace
}  // namespace kelvo::testing
