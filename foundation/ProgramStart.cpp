/*
 * Handles the start of a window program: it answers --help or --version on standard output, then
 * opens the program's log and loads Qt's Chinese catalogues. answerCommandLine comes first, since
 * it may end the program. startProgram only loads the translations once an application object
 * exists.
 */
#include "foundation/ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "foundation/Log.h"
#include "foundation/Product.h"

#include <cstdio>
#include <cstring>

namespace kelvo {

std::optional<int> answerCommandLine(int argc, char** argv, const char* program, const char* about) {
  static const char* const kOptions =
    "  --config FILE  the configuration to use (also the environment's KELVO_CONFIG); without\n"
    "                 it: KVconfig.ini beside the program, else /var/lib/kelvo/KVconfig.ini when\n"
    "                 installed from the package, else ~/.config/kelvo/KVconfig.ini\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the version and end\n";
  // The first --help, -h or --version among the arguments decides the answer; every other
  // argument, --config included, is passed over here.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s\n%s", about, kOptions);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", program, qPrintable(product::version()));
      return 0;
    }
  }
  return std::nullopt;
}

QList<QTranslator*> installQtChinese(QCoreApplication& app) {
  QList<QTranslator*> installed;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const char* catalogue : {"qtbase", "qtserialport"}) {
    // The translator is parented to app, so it lives as long as the application; one that fails to
    // load or install is deleted at once.
    auto* t = new QTranslator(&app);
    if (t->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(t)) {
      installed << t;
    } else {
      delete t;
    }
  }
  return installed;
}

void startProgram(const QString& program) {
  log::installFile(QDir(log::stateFolder()).filePath(program + QStringLiteral(".log")));
  qCInfo(logStart).noquote() << program << "started";
  // With no application object there is nothing to install translators into, so only the log is
  // set up.
  if (auto* app = QCoreApplication::instance()) {
    if (installQtChinese(*app).isEmpty()) qCWarning(logStart) << "Qt's Chinese translations are not installed";
  }
}

}  // namespace kelvo
