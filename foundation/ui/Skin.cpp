/*
 * Applies or drops an application-wide Qt style sheet read from a skin file. A file-local flag
 * records whether a sheet is on, and the chosen file is stored in the configuration's [skin]
 * section.
 */
#include "foundation/ui/Skin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "foundation/AppConfig.h"
#include "foundation/Log.h"
#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::skin {
namespace {
bool on = false;
}

QString fileOf(const AppConfig& config) {
  const QString f = config.skinFile().trimmed();
  if (f.isEmpty()) return programFile(kDefaultFile);
  // A relative name is taken beside the program, as the shipped skins are.
  return QFileInfo(f).isRelative() ? programFile(f) : f;
}

bool apply(const QString& file) {
  QFile f(file);
  // Only the first 1 MiB of the file is read. A blank sheet, or a process without a QApplication,
  // returns false before the current style is touched.
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.read(1 << 20);
  const QString sheet = QString::fromUtf8(bytes);
  if (sheet.trimmed().isEmpty()) return false;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  app->setStyleSheet(sheet);
  on = true;
  return true;
}

void off() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(QString());
  on = false;
}

bool isOn() { return on; }

// The file is applied before anything is written, so a file that fails leaves the configuration as
// it was. A failed save is only logged and still returns true, because the skin is already on.
bool choose(AppConfig& config, const QString& file) {
  if (!apply(file)) return false;
  config.ini().setValue(QStringLiteral("skin"), QStringLiteral("skinfile"), file);
  config.ini().setBool(QStringLiteral("skin"), QStringLiteral("useskin"), true);
  QString error;
  if (!config.save(&error)) qCWarning(logUi).noquote() << "cannot keep the skin in" << config.path() << ":" << error;
  return true;
}

void applyFromConfig(const AppConfig& config) {
  if (config.useSkin()) {
    // A configured file that cannot be applied clears any previous style sheet instead of leaving
    // it in place.
    if (!apply(fileOf(config))) off();
  } else {
    off();
  }
}

}  // namespace kelvo::skin
