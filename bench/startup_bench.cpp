// Time from process start to the first page shown (offscreen), and resident
// memory at that moment, over several starts of kelvo_app with fresh folders.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvo_app");
  constexpr int runs = 7;
  std::vector<double> millis;
  std::vector<long> rss;
  for (int i = 0; i < runs; ++i) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KELVO_STARTUP_REPORT", "1");
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      env.insert(variable, home.path() + QLatin1Char('/') + QLatin1String(variable));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    // Each start is timed to the line the application prints on its first page.
    QByteArray out;
    while (!out.contains("first-page") && process.waitForReadyRead(10000)) out += process.readAllStandardOutput();
    millis.push_back(clock.nsecsElapsed() / 1e6);
    const int at = out.indexOf("rss-kb=");
    rss.push_back(at < 0 ? -1 : out.mid(at + 7).trimmed().split('\n').first().toLong());
    process.waitForFinished(10000);
  }
  std::sort(millis.begin(), millis.end());
  std::sort(rss.begin(), rss.end());
  std::printf("start to first page (offscreen): median %.1f ms (min %.1f, max %.1f) over %d starts\n",
              millis[runs / 2], millis.front(), millis.back(), runs);
  std::printf("resident memory at the first page: median %ld kB\n", rss[runs / 2]);
  return 0;
}
