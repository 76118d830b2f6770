/*
 * Builds and runs the till's launcher: one picture fills the window, and over it sit a centred
 * mode caption, a setup warning and a grid of picture buttons, one per till button, kept by name
 * in buttons_. prepare is called once after login. It fills the status bar, lets the TillShell
 * decide whether this user may go on, and then gives the buttons the shell's visible and enabled
 * states. A click, or the button's digit key, goes through run, which finds the matching
 * TillAction, asks the shell for leave and opens it. The two cashier screens are made on first use
 * and kept in QPointers, which turn null if a screen is destroyed.
 */
#include "frontdesk/ui/TFormMain.h"

#include <QCloseEvent>
#include <QDir>
#include "foundation/ui/FileDialogs.h"
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/Product.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Skin.h"
#include "foundation/ui/WindowMemory.h"
#include "foundation/ReportPrint.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "frontdesk/ui/TFormSale.h"
#include "frontdesk/ui/TFormSet.h"
#include "frontdesk/ui/TillActions.h"
#include "users/PasswordChange.h"
#include "users/ui/TFormChangPWD.h"

namespace kelvo::frontdesk {

TFormMain::TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent)
    : QMainWindow(parent), session_(session), prompt_(prompt), config_(config), shell_(session, prompt) {
  setObjectName(QStringLiteral("TFormMain"));
  ui::keepPlace(this);  // the till fills its screen
  // The session takes the configured default before any button can open something that reads it.
  session_.ReturnPasswordDefault = config_.returnPasswordDefault();
  setWindowTitle(product::kName + QStringLiteral("商业管理软件主窗口"));
  for (const TillAction& a : tillActions()) setTillButtonBuilt(a.button, true);

  auto* central = new QWidget(this);
  img1 = new QLabel(central);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setScaledContents(true);
  // The picture follows the window, whatever its size: it sets no minimum.
  img1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // The picture and the centred layout share cell (0,0) of one grid, so the buttons lie on top of
  // the picture rather than beside it.
  auto* stack = new QGridLayout(central);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(img1, 0, 0);

  auto* pnl1 = new QWidget(central);
  pnl1->setObjectName(QStringLiteral("pnl1"));
  grid_ = new QGridLayout(pnl1);
  grid_->setSpacing(12);
  for (const TillButton& b : tillButtons()) {
    auto* btn = new QPushButton(QIcon(programFile(b.picture)), b.caption, pnl1);
    btn->setObjectName(b.name);
    btn->setIconSize(QSize(48, 48));
    btn->setMinimumSize(140, 72);  // five across and five down fit 800x600
    btn->setFocusPolicy(Qt::NoFocus);  // digits reach the window, not a focused button
    QFont f = btn->font();
    f.setPointSize(f.pointSize() + 3);
    btn->setFont(f);
    buttons_.insert(b.name, btn);
    // The name is captured by value, so each button keeps its own name after the loop moves on.
    connect(btn, &QPushButton::clicked, this, [this, name = b.name] { run(name); });
  }
  lbl_mode = new QLabel(central);
  lbl_mode->setObjectName(QStringLiteral("lbl_mode"));
  QFont f = lbl_mode->font();
  f.setPointSize(f.pointSize() + 10);
  f.setBold(true);
  lbl_mode->setFont(f);
  lbl_mode->setAlignment(Qt::AlignCenter);

  lbl_setup = new QLabel(central);
  lbl_setup->setObjectName(QStringLiteral("lbl_setup"));
  lbl_setup->setWordWrap(true);
  lbl_setup->setAlignment(Qt::AlignCenter);
  lbl_setup->setStyleSheet(QStringLiteral("QLabel { color: #b00020; background: rgba(255,255,255,220); padding: 8px; }"));
  lbl_setup->hide();

  auto* centre = new QVBoxLayout;
  centre->addStretch();
  centre->addWidget(lbl_mode);
  centre->addWidget(lbl_setup);
  // The button panel keeps its own size in the middle; the stretches above and below centre it
  // vertically.
  centre->addWidget(pnl1, 0, Qt::AlignCenter);
  centre->addStretch();
  stack->addLayout(centre, 0, 0);
  setCentralWidget(central);
}

bool TFormMain::prepare() {
  auto* bar = statusBar();
  bar->setObjectName(QStringLiteral("stat1"));
  const QStringList panels{QStringLiteral("用户ID："), session_.CurrentUserId, QStringLiteral("用户名："),
                           session_.CurrentUserName, QStringLiteral("登录时间："),
                           session_.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           QStringLiteral("版本："), product::version()};
  for (const QString& p : panels) bar->addWidget(new QLabel(p, bar));

  // When the shell refuses, the status bar is already filled, but the caption, picture and button
  // states are left unset, because the caller then ends the program.
  if (!shell_.prepare()) return false;
  lbl_mode->setText(session_.IsOnline ? QStringLiteral("联机模式") : QStringLiteral("脱机模式"));
  lbl_setup->setText(TillShell::kNoWarehouse);
  lbl_setup->setVisible(shell_.shopHasNoWarehouse());
  const QPixmap bg(programFile(QStringLiteral("pic/pic.jpg")));
  // A missing or unreadable picture leaves the label empty rather than failing.
  if (!bg.isNull()) img1->setPixmap(bg);
  applyStates();
  return true;
}

void TFormMain::applyStates() {
  // Only the buttons shown take places, in their fixed order: four to a row, five when more
  // than four rows would be needed, so that the table keeps within an 800x600 screen.
  int shown = 0;
  for (const TillButton& b : tillButtons()) shown += shell_.state(b.name).visible;
  // For example, 17 shown buttons give 5 columns, and the 17th (place 16) lands at row 3, column
  // 1; 12 shown buttons give 4 columns in three full rows.
  const int columns = shown > 16 ? 5 : 4;
  int place = 0;
  for (const TillButton& b : tillButtons()) {
    QPushButton* btn = buttons_.value(b.name);
    const ButtonState s = shell_.state(b.name);
    // Each button is taken out first, so a button hidden now leaves no gap and a second call does
    // not place a button twice.
    grid_->removeWidget(btn);
    btn->setVisible(s.visible);
    btn->setEnabled(s.enabled);
    if (s.visible) {
      grid_->addWidget(btn, place / columns, place % columns);
      ++place;
    }
  }
}

void TFormMain::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  // Qt's digit key codes are consecutive, so the key minus Key_0 is the digit: the 5 key gives 5
  // and clicks the button whose key is 5.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    for (const TillButton& b : tillButtons()) {
      if (b.key != k - Qt::Key_0) continue;
      QPushButton* btn = buttons_.value(b.name);
      // A digit is a click: nothing while the button is hidden or disabled.
      if (btn && btn->isVisible() && btn->isEnabled()) btn->click();
      // The first button bound to the digit takes the key even when it could not be clicked; a
      // digit bound to no button goes on to QMainWindow.
      return;
    }
  }
  QMainWindow::keyPressEvent(e);
}

// Only the first action with this button name and an open function runs; a name with no such
// action does nothing. A database error from the check or from the action is shown to the user,
// and any other exception passes on to the caller.
void TFormMain::run(const QString& name) {
  TillContext context{session_, prompt_, config_, *this, this};
  for (const TillAction& a : tillActions()) {
    if (a.button != name || !a.open) continue;
    try {
      // Every button through the same check: the mode, and the right of what it opens.
      if (!shell_.mayOpen(name, a.right)) return;
      a.open(context);
    } catch (const DbError& e) {
      prompt_.dbError(e.text());
    }
    return;
  }
}

void TFormMain::openCashierScreen(bool touch) {
  if (!shell_.mayOpenCashierScreen()) {
    // quitting_ lets closeEvent end the program without asking for confirmation.
    quitting_ = true;
    close();
    return;
  }
  // At most one of each, created on first use, shown without blocking the launcher.
  QWidget* screen = nullptr;
  if (!touch) {
    if (!sale_) sale_ = new TFormSale(session_, prompt_, this);
    // The printer is taken from the configuration on every opening, so a settings change since the
    // last opening also reaches a screen that already exists.
    sale_->setReceiptPrinter(receiptPrinter(config_));
    screen = sale_;
  } else {
    if (!touch_) touch_ = new TFormSALETOUCH(session_, prompt_, this);
    touch_->setReceiptPrinter(receiptPrinter(config_));
    screen = touch_;
  }
  screen->showMaximized();
  screen->raise();
  screen->activateWindow();
}

void TFormMain::chooseSkin() {
  const QString file = files::openFileName(this, QStringLiteral("更换皮肤"), QStringLiteral("皮肤 (*.skn *.qss);;所有文件 (*)"),
                                             programFile(QStringLiteral("skin")));
  // A cancelled file dialog returns an empty name, which leaves everything unchanged.
  if (file.isEmpty()) return;
  // A file that cannot be read leaves the look and the configuration as they were.
  if (!skin::choose(config_, file)) prompt_.inform(skin::kUnusable.arg(QDir::toNativeSeparators(file)));
}

void TFormMain::changePassword() {
  passwords::changeOwnPassword(
      session_, prompt_,
      [this](const QString& caption, ChangePasswordLogic& logic) { return TFormChangPWD::run(this, caption, logic, false); },
      true);
}

void TFormMain::openSettings() {
  // The settings dialog is modal: the launcher waits until it closes.
  TFormSet dlg(session_, prompt_, config_, this);
  dlg.exec();
}

TFormSale* TFormMain::saleScreen() const { return sale_; }
TFormSALETOUCH* TFormMain::touchScreen() const { return touch_; }

void TFormMain::closeEvent(QCloseEvent* e) {
  // A close requested by openCashierScreen skips the question; any other close asks first, and a
  // refusal keeps the window open.
  if (quitting_ || prompt_.confirm(TillShell::kQuit)) {
    // Leaving the launcher ends the program: the cashier screens go with it.
    for (QWidget* w : {static_cast<QWidget*>(sale_), static_cast<QWidget*>(touch_)})
      if (w) w->hide();
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace kelvo::frontdesk
