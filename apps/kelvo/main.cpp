/*
 * Starts the shop's back-office window program. It answers command-line questions, installs the
 * window behaviour shared by the whole application and refuses to start a second copy. It then
 * reads the configuration, connects to the main database and places that connection in the
 * Session. After that it runs the login dialog and the first-run setup, and only then builds and
 * shows the main window. Each refusal or failure ends with exit 1; a cancelled login or setup ends
 * with 0.
 */
#include <QApplication>
#include <QScreen>
#include <QMessageBox>

#include "backoffice/ui/TFormFirstRun.h"
#include "backoffice/ui/TFormMain.h"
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
#include "users/ui/TFormLogin.h"

using namespace kelvo;

namespace {

const char* const kAbout =
    "Usage: Kelvo [--config FILE]\n"
    "The back office of a shop: goods, partners, purchase and sales bills, stock and\n"
    "stocktaking, prices and promotions, member cards, analyses, the daily closing, users,\n"
    "reports, labels and backup, on the embedded database or a PostgreSQL server.\n";

}  // namespace

int main(int argc, char** argv) {
  // Runs before QApplication exists; when it gives a value, the program ends with that value.
  if (const auto done = answerCommandLine(argc, argv, "Kelvo", kAbout)) return *done;
  QApplication app(argc, argv);
  startProgram(QStringLiteral("Kelvo"));
  ui::nameInputsOfEveryWindow(app);
  ui::installWindowKeys(app);
  ui::rememberWindows(app);
  QApplication::setApplicationName(QStringLiteral("Kelvo"));
  // Window titles end in the product's one name.
  QApplication::setApplicationDisplayName(product::kName);
  MessageBoxPrompt prompt;

  // The lock is held as long as main runs, which is the whole life of the event loop.
  const auto lock = acquireSingleInstance(QStringLiteral("Kelvo"));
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
  session.MachineNo = config.backOfficeMachine();
  const AppConfig::Database main = config.mainDatabase();
  session.DatabaseName = main.settings.database;
  skin::applyFromConfig(config);

  auto connected = startup::connect(main, QStringLiteral("con1"), startup::kBackOfficeConnectFailed,
                                    config.initialPassword(), prompt);
  // The detail goes to the log and only the failure text is shown to the user.
  if (!connected.db) {
    qWarning("Kelvo: %s", qPrintable(connected.detail));
    prompt.inform(connected.failure);
    return 1;
  }
  session.con1 = std::move(connected.db);

  {
    TFormLogin login(session, prompt, TFormLogin::Program::BackOffice);
    // A cancelled login ends the program with 0 before any window memory or first-run step.
    if (login.exec() != QDialog::Accepted) return 0;
  }
  // Sizes, columns, searches and folders as this user left them on this machine.
  ui::WindowMemory::shared().start(ui::WindowMemory::fileBeside(config.folder()), session.CurrentUserId);
  // A new shop sets up what it lacks before anything else.
  if (!backoffice::runFirstRun(session, config, prompt)) return 0;
  backoffice::TFormMain w(session, prompt, config);
  // From here on the prompt is attached to the main window.
  prompt.setParent(&w);
  // Fill the screen even where no window manager maximises.
  w.setGeometry(w.screen()->availableGeometry());
  w.showMaximized();
  // Called after the window is shown; its result is not checked, unlike the till's.
  w.prepare();
  return app.exec();
}
