// A private nginx for tests: static files, throttled and forbidden paths, live RTMP.
#include "kelvo_testing/nginx_server.h"

#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "kelvo_testing/background_process.h"
#include "kelvo_testing/files.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/temporary_directory.h"
#include "kelvo_testing/test_certificates.h"

namespace kelvo::testing {
namespace {

// Writes an nginx configuration into a private temporary folder, starts nginx on free loopback
// ports and waits until they accept connections. The constructor checks the options, then calls
// tryStart at most kStartAttempts times; each try picks new ports, has writeConfig rewrite the
// file for them and starts a new process. A further try follows only when the log shows a port was
// taken; other failures throw at once. url and rtmpUrl build on the ports of the try that
// succeeded.
constexpr int kStartAttempts = 3;


// nginx reads "..." with backslash escapes; our paths never hold quotes, but
// a stray one must not end the string early.
std::string quoted(const std::filesystem::path& path) {
  std::string text = "\"";
  for (char c : path.string()) {
    // A folder named a"b comes out as "a\"b", and a single backslash as two.
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

// Makes sure of one trailing slash. An alias replaces the matched prefix literally: with prefix
// /slow/ and alias /srv/www/, a request for /slow/a.ts reads /srv/www/a.ts, but without the slash
// it would read /srv/wwwa.ts.
std::string folderPath(const std::filesystem::path& dir) {
  std::string text = dir.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

// The root is made absolute because nginx resolves a relative path against its own prefix folder,
// not the test's working directory.
NginxServer::NginxServer(const std::filesystem::path& documentRoot, NginxOptions options)
    : documentRoot_(std::filesystem::absolute(documentRoot)), options_(std::move(options)) {
  if (!std::filesystem::is_directory(documentRoot_)) {
    throw std::invalid_argument("nginx document root is not a folder: " + documentRoot_.string());
  }
  for (const SlowLocation& slow : options_.slowLocations) {
    // "/" alone passes both slash tests, so the size test is what rejects it; it would repeat the
    // "location /" that writeConfig always writes, which nginx refuses.
    if (slow.prefix.size() < 2 || slow.prefix.front() != '/' || slow.prefix.back() != '/' || slow.bytesPerSecond <= 0) {
      throw std::invalid_argument("a slow location needs a \"/name/\" prefix and a positive rate: " + slow.prefix);
    }
  }
  prefix_ = std::make_unique<TemporaryDirectory>("kelvo-nginx");
  configFile_ = prefix_->path() / "nginx.conf";
  // nginx creates neither the log folder nor the parent of its temp paths, so both must exist
  // before it starts.
  std::filesystem::create_directories(prefix_->path() / "logs");
  std::filesystem::create_directories(prefix_->path() / "temp");
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    if (tryStart()) return;
    const std::string log = errorLog();
    // Someone else may take a free port before nginx binds it: pick new ones.
    if (attempt == kStartAttempts || log.find("Address already in use") == std::string::npos) {
      // The message carries the config text and the log because the throw also destroys prefix_,
      // and with it the folder that holds them.
      throw std::runtime_error("nginx did not start with " + configFile_.string() + ":\n" + readFile(configFile_) +
                               "\n" + log);
    }
  }
}

// Defaulted here, where BackgroundProcess and TemporaryDirectory are complete types, as unique_ptr
// needs to delete them.
NginxServer::~NginxServer() = default;

bool NginxServer::tryStart() {
  process_.reset();
  // The ports are chosen before writeConfig runs, because it writes both numbers into the file.
  // Without rtmp the second port stays 0 and is not waited for.
  httpPort_ = freeLoopbackPort();
  rtmpPort_ = options_.rtmp ? freeLoopbackPort() : 0;
  writeConfig();
  const std::filesystem::path prefix = prefix_->path();
  // "daemon off" keeps nginx in the foreground, so the process started here stays the one to
  // watch. The error log is given by -e as well, which covers messages from before the
  // configuration is read.
  process_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{
      "nginx", "-p", folderPath(prefix), "-c", configFile_.string(), "-e", (prefix / "logs/error.log").string(), "-g",
      "daemon off; pid " + quoted(prefix / "nginx.pid") + "; error_log " + quoted(prefix / "logs/error.log") +
          " info;"});
  if (!process_->waitForPort(httpPort_)) return false;
  return !options_.rtmp || process_->waitForPort(rtmpPort_);
}

void NginxServer::writeConfig() const {
  const std::filesystem::path prefix = prefix_->path();
  const std::filesystem::path temp = prefix / "temp";
  std::ostringstream conf;
  // nginx accepts load_module only ahead of the blocks that use modules, so this line comes first.
  if (options_.rtmp) conf << "load_module " << quoted(KELVO_NGINX_RTMP_MODULE) << ";\n";
  // Workers that drop root could not read a private document root or write
  // the private temp folders; without root the directive would only warn.
  if (::geteuid() == 0) conf << "user root root;\n";
  conf << "worker_processes 1;\n"
       << "events { worker_connections 256; }\n";
  // The types are listed inline and the logs and temp folders lie under the prefix, so the server
  // needs no system-wide nginx files for them.
  conf << "http {\n"
       << "  types {\n"
       << "    application/vnd.apple.mpegurl m3u8;\n"
       << "    video/mp2t ts;\n"
       << "    video/mp4 mp4;\n"
       << "    audio/mp4 m4a;\n"
       << "    video/x-flv flv;\n"
       << "    application/json json;\n"
       << "    text/html html;\n"
       << "    text/plain txt;\n"
       << "  }\n"
       << "  default_type application/octet-stream;\n"
       << "  access_log " << quoted(prefix / "logs/access.log") << ";\n"
       << "  client_body_temp_path " << quoted(temp / "body") << ";\n"
       << "  proxy_temp_path " << quoted(temp / "proxy") << ";\n"
       << "  fastcgi_temp_path " << quoted(temp / "fastcgi") << ";\n"
       << "  uwsgi_temp_path " << quoted(temp / "uwsgi") << ";\n"
       << "  scgi_temp_path " << quoted(temp / "scgi") << ";\n"
       << "  server {\n"
       << "    listen 127.0.0.1:" << httpPort_ << (options_.https ? " ssl" : "") << ";\n"
       << "    server_name localhost;\n";
  if (options_.https) {
    const TestCertificates& certificates = TestCertificates::shared();
    conf << "    ssl_certificate " << quoted(certificates.serverCertificate) << ";\n"
         << "    ssl_certificate_key " << quoted(certificates.serverKey) << ";\n";
  }
  // nginx picks the longest matching prefix whatever the order, so /forbidden/ and the slow
  // prefixes win over "/".
  conf << "    root " << quoted(documentRoot_) << ";\n"
       << "    location / { }\n"
       << "    location /forbidden/ { return 403; }\n";
  for (const SlowLocation& slow : options_.slowLocations) {
    // The same files are served again under the slow prefix; limit_rate counts bytes per second
    // for each response.
    conf << "    location " << slow.prefix << " {\n"
         << "      alias " << quoted(folderPath(documentRoot_)) << ";\n"
         << "      limit_rate " << slow.bytesPerSecond << ";\n"
         << "    }\n";
  }
  // Inserted verbatim inside the server block, so it must hold complete directives that are valid
  // there.
  if (!options_.extraServerConfig.empty()) conf << options_.extraServerConfig << "\n";
  conf << "  }\n"
       << "}\n";
  if (options_.rtmp) {
    // The module's own access log would default to a system path.
    conf << "rtmp {\n"
         << "  access_log " << quoted(prefix / "logs/rtmp-access.log") << ";\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << rtmpPort_ << ";\n"
         << "    application live {\n"
         << "      live on;\n"
         << "      record off;\n"
         << "    }\n"
         << "  }\n"
         << "}\n";
  }
  writeFile(configFile_, conf.str());
}

// The path is appended as it is and must bring its own leading slash.
std::string NginxServer::url(std::string_view path) const {
  return std::string(options_.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(httpPort_) +
         std::string(path);
}

std::string NginxServer::rtmpUrl(std::string_view name) const {
  // Without rtmp the port is 0, and the address built below would lead nowhere.
  if (!options_.rtmp) throw std::logic_error("this nginx was started without rtmp");
  return "rtmp://127.0.0.1:" + std::to_string(rtmpPort_) + "/live/" + std::string(name);
}

std::string NginxServer::errorLog() const {
  std::string text = readFile(prefix_->path() / "logs/error.log");
  if (process_) text += process_->output();
  return text;
}

}  // namespace kelvo::testing
