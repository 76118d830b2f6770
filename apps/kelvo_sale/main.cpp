/*
 * Starts the shop's till program. After the single-instance check and the configuration, the
 * Session is filled with the till's settings, and a dialog asks for the work mode. An embedded
 * offline database is then locked for this till, in either mode. Online the till connects to the
 * main database, offline to the till's local database for the TillCache purpose, and that
 * connection is con1 in both cases. Then come login, the device settings, the neighbour actions
 * and the main window, whose prepare must succeed before it is shown.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include "analysis/ui/Actions.h"
#include "analysis/ui/SalesWindows.h"
#include "foundation/ProgramStart.h"
#include "foundation/Product.h"
#include "foundation/AppConfig.h"
#include "foundation/Session.h"
#include "foundation/SingleInstance.h"
#include "foundation/Startup.h"
#include "foundation/ui/InputNames.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Skin.h"
#include "foundation/ui/WindowKeys.h"
#include "foundation/ui/WindowMemory.h"
#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/ui/TFormMain.h"
#include "frontdesk/ui/TFormMode.h"
#include "frontdesk/ui/TillActions.h"
#include "users/ui/TFormLogin.h"

using namespace kelvo;

namespace {

const char* const kAbout =
    "Usage: Kelvo_sale [--config FILE]\n"
    "The till of a shop: the keyboard and touch sale screens, checkout with cash, bank card,\n"
    "card balance and the shop's other tenders, held sales, returns, receipts, the cash\n"
    "drawer and customer display, shifts and handover, and work without the shop's server\n"
    "with a later upload.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto done = kelvo::answerCommandLine(argc, argv, "Kelvo_sale", kAbout)) return *done;
  QApplication app(argc, argv);
  startProgram(QStringLiteral("Kelvo_sale"));
  ui::nameInputsOfEveryWindow(app);
  ui::installWindowKeys(app);
  ui::rememberWindows(app);
  QApplication::setApplicationName(QStringLiteral("Kelvo_sale"));
  // Window titles end in the product's one name.
  QApplication::setApplicationDisplayName(product::kName);
  MessageBoxPrompt prompt;

  const auto lock = acquireSingleInstance(QStringLiteral("Kelvo_sale"));
  if (!lock) {
    prompt.inform(startup::kAlreadyRunning, startup::kAlreadyRunningCaption);
    return 1;
  }

  AppConfig config(AppConfig::locate(QApplication::arguments(), QApplication::applicationDirPath()));
  if (!config.problem().isEmpty()) {
    prompt.inform(config.problem());
    return 1;
  }
  SystemClock clock;
  Session session(clock);
  // The machine and warehouse values are trimmed, so stray spaces in KVconfig.ini do not reach the
  // Session.
  session.MachineNo = config.tillMachine().trimmed();
  session.TillWarehouseId = config.tillWarehouse().trimmed();
  session.PrintReceipt = config.printReceipt();
  session.CustomerDisplayOn = config.customerDisplay();
  const AppConfig::Database local = config.localDatabase();
  session.LocalSettings = local.settings;
  skin::applyFromConfig(config);

  {
    TFormMode mode;
    // Closing the dialog, or accepting it with no mode, ends the program with 0 before anything is
    // locked or connected.
    if (mode.exec() != QDialog::Accepted || mode.workMode().isEmpty()) return 0;
    session.WorkMode = mode.workMode();
  }

  // One till at a time on an embedded offline database (two would share its sale numbers).
  std::unique_ptr<ProgramLock> localLock;
  // Only the data folder or the user data folder is created; a local file anywhere else needs its
  // folder to exist.
  const QString localFolder = QFileInfo(local.settings.database).absolutePath();
  if (local.settings.engine == Engine::SQLite && (localFolder == QDir(AppConfig::dataFolder()).absolutePath() ||
                                                  localFolder == QDir(AppConfig::userDataFolder()).absolutePath()))
    QDir().mkpath(localFolder);
  // The lock is taken in online mode too, whenever the local database is SQLite and its folder
  // exists, and it is held until main returns.
  if (local.settings.engine == Engine::SQLite && QFileInfo(localFolder).isDir()) {
    // Gives null when another till already holds the lock beside that file, and the program then
    // ends with 1.
    localLock = lockBeside(local.settings.database);
    if (!localLock) {
      prompt.inform(QStringLiteral("本机的脱机数据库 %1 正被另一个收银程序使用。").arg(local.settings.database),
                    startup::kAlreadyRunningCaption);
      return 1;
    }
  }

  // Any work mode other than kOnline connects to the local database.
  const bool online = session.WorkMode == Session::kOnline;
  // Offline the same windows work on the till's own database of the same schema.
  auto connected = online ? startup::connect(config.mainDatabase(), QStringLiteral("con1"),
                                             startup::kMainServerFailed, config.initialPassword(), prompt)
                          : startup::connect(config.localDatabase(), QStringLiteral("con1"),
                                             startup::kLocalServerFailed, config.initialPassword(), prompt,
                                             startup::Purpose::TillCache);
  if (!connected.db) {
    qWarning("Kelvo_sale: %s", qPrintable(connected.detail));
    prompt.inform(connected.failure);
    return 1;
  }
  session.con1 = std::move(connected.db);
  session.IsOnline = online;

  {
    TFormLogin login(session, prompt, TFormLogin::Program::FrontDesk);
    if (login.exec() != QDialog::Accepted) return 0;
  }
  // Sizes, columns, searches and folders as this user left them on this machine.
  ui::WindowMemory::shared().start(ui::WindowMemory::fileBeside(config.folder()), session.CurrentUserId);
  // The device is set before the main window is built.
  com_set_devices({config.displayDevice()});
  // The sales analysis beside the till: its launcher buttons and the cashier screen's reprint.
  frontdesk::setTillNeighbours({analysisTillActions(), &TFormSaleStreamy::runFrontDesk});
  frontdesk::TFormMain w(session, prompt, config);
  prompt.setParent(&w);
  // A failed prepare ends the program with 1 before the window is shown.
  if (!w.prepare()) return 1;
  // Fill the screen even where no window manager maximises.
  w.setGeometry(w.screen()->availableGeometry());
  w.showMaximized();
  return app.exec();
}
