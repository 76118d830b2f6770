#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "analysis/ui/Actions.h"
#include "analysis/ui/SalesWindows.h"
#include "frontdesk/ui/TillActions.h"

namespace {
// Screens as shops have them: the first 1024x768, the second 1366x768 beside it, and an old
// till's 800x600. Windows open on the first; a test moves a window to another to see it there.
QByteArray offscreenWithScreens() {
  const QString file = QDir::temp().filePath(QStringLiteral("kelvo-ui-screens-%1.json").arg(QCoreApplication::applicationPid()));
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return "offscreen";
  f.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [
    {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "wide", "x": 1024, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "old", "x": 2390, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]})");
  return "offscreen:configfile=" + QFile::encodeName(file);
}
}  // namespace

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") qputenv("QT_QPA_PLATFORM", offscreenWithScreens());
  QApplication app(argc, argv);
  // The till as the program assembles it (apps/kelvo_sale).
  kelvo::frontdesk::setTillNeighbours({kelvo::analysisTillActions(), &kelvo::TFormSaleStreamy::runFrontDesk});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
