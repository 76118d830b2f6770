#include "foundation/ProgramStart.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kelvo {

QList<QTranslator*> installQtChinese(QCoreApplication& app) {
  QList<QTranslator*> installed;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const char* catalogue : {"qtbase", "qtserialport"}) {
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
  Q_UNUSED(program);
  if (auto* app = QCoreApplication::instance()) installQtChinese(*app);
}

}  // namespace kelvo
