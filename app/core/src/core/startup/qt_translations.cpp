#include "core/startup/qt_translations.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kelvo {

void installQtTranslations() {
  static QTranslator* installed = nullptr;
  if (installed || !QCoreApplication::instance()) return;
  // Every text of the interface is Chinese, so Qt's are too, whatever the
  // system's own language is.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    logW(QStringLiteral("[Startup]"), QStringLiteral("Qt's Chinese translations are not installed: Qt's texts stay English"));
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
}

}  // namespace kelvo
