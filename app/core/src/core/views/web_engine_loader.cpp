#include "core/views/web_engine_loader.h"

#include "core/log/log.h"
#include "core/views/web_content_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <unistd.h>

// Exported by QtGui and declared only in its private headers; the engine's own
// start-up routine sets Qt's shared GL context through it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace kelvo {

namespace {

const QString tag = QStringLiteral("WebEngineLoader");

// The engine draws through Qt's shared GL context and reads it without a null
// check. Qt makes that context at start-up only when asked before the
// application exists, which costs every start a GL context (tens of megabytes
// on a desktop); the first web page makes it instead, as the engine's start-up
// routine would. It is set even when no GL is available (the offscreen
// platform): the engine then draws in software.
void shareGlContext() {
  if (QOpenGLContext::globalShareContext()) return;
  auto* context = new QOpenGLContext;
  if (!context->create()) logI(tag, QStringLiteral("no GL context; web pages are drawn in software"));
  qt_gl_set_global_share_context(context);
  // Routines run last added first: the engine's own, added when it loads, end before this one.
  qAddPostRoutine([] {
    delete QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
  });
}

// The engine's sandbox refuses to run as root and ends the whole process; tests
// that run as root switch the sandbox off explicitly, nothing else does.
bool sandboxAllows() {
  if (geteuid() != 0) return true;
  return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
         qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

WebContentPlugin* load() {
  if (!sandboxAllows()) {
    logW(tag, QStringLiteral("the web engine does not run as root with its sandbox"));
    return nullptr;
  }
  // The module sits in the library folder beside the program's folder (build tree and install alike).
  const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/kelvo_web_engine"));
  shareGlContext();
  QPluginLoader loader(module);
  auto* plugin = qobject_cast<WebContentPlugin*>(loader.instance());
  if (!plugin) logE(tag, QStringLiteral("the web engine cannot be loaded: ") + loader.errorString());
  return plugin;
}

}  // namespace

WebContentPlugin* WebEngineLoader::plugin() {
  static WebContentPlugin* const engine = load();
  return engine;
}

}  // namespace kelvo
