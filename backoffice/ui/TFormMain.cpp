/*
 * Builds the back office's main frame: a toolbar row, the strip of open windows and an MDI work
 * area painted with a stretched picture, with menus generated from actionTable(). Every menu item
 * is a QAction kept in actions_ under its action name, and toolbar buttons and run() reach
 * functions only through those actions, so a disabled action also disables its button and turns
 * run() into a no-op. openAction handles each definition as a command, a modal dialog or a child
 * window, and keeps at most one sub-window per action name in children_. The constructor only
 * builds widgets. prepare() then does the one-time startup work in a fixed order: pictures, status
 * bar, rights, navigation, background, promotions and the stock reminder.
 */
#include "backoffice/ui/TFormMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "backoffice/ui/AdminWindows.h"
#include "backoffice/ui/TFormCZRZ.h"
#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/WindowStrip.h"
#include "bills/Pricing.h"
#include "masterdata/ChainShops.h"
#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/JournalLink.h"
#include "foundation/Product.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Skin.h"
#include "users/Permissions.h"

namespace kelvo::backoffice {

// img1: the frame's work area with its picture stretched over it.
class BackgroundArea : public QMdiArea {
public:
  using QMdiArea::QMdiArea;
  // Clears the cached scaled copy so the next paint rescales the new picture, then repaints the
  // viewport.
  void setPicture(const QPixmap& p) {
    picture_ = p;
    scaled_ = QPixmap();
    viewport()->update();
  }
  bool hasPicture() const { return !picture_.isNull(); }

protected:
  // Without a picture the normal MDI background is drawn. Otherwise the picture is stretched to
  // the viewport, ignoring its aspect ratio, and the smooth rescale is redone only when the
  // viewport size differs from the cached copy.
  void paintEvent(QPaintEvent* e) override {
    if (picture_.isNull()) return QMdiArea::paintEvent(e);
    const QSize size = viewport()->size();
    if (scaled_.size() != size)
      scaled_ = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(viewport());
    p.drawPixmap(0, 0, scaled_);
  }

private:
  // The picture as loaded; a null pixmap means "no picture".
  QPixmap picture_;
  // Cache of picture_ at the last painted viewport size.
  QPixmap scaled_;
};

namespace {

// One toolbar entry: the button's object name, its UTF-8 caption, its picture path relative to the
// program, and the name of the action it triggers.
struct ToolbarButton {
  const char* name;
  const char* caption;
  const char* picture;
  const char* action;
};
// Panel1, in its order.
const ToolbarButton kToolbar[] = {
    {"btn_spzl", "商品资料", "pic/spzl.png", "actSPZL"},     {"btn_vendor", "供应商资料", "pic/vendor.png", "actVENDOR"},
    {"btn_stock", "库存查询", "pic/stock.png", "actSTOCK"},  {"btn_lbzl", "类别资料", "pic/lbzl.png", "actLBZL"},
    {"btn_client", "客户资料", "pic/client.png", "actCLIENT"},
};

// Alt+letter opens a menu: a letter for each menu of the frame.
const QHash<QString, QChar>& menuMnemonics() {
  // Menus whose caption is not listed here get the first free letter in buildMenu.
  static const QHash<QString, QChar> letters{
      {QStringLiteral("前台销售"), u'Q'}, {QStringLiteral("基本资料"), u'B'}, {QStringLiteral("价格管理"), u'J'},
      {QStringLiteral("进货管理"), u'G'}, {QStringLiteral("批发管理"), u'P'}, {QStringLiteral("调拨盘点"), u'D'},
      {QStringLiteral("自用报废"), u'Z'}, {QStringLiteral("库存报表"), u'K'}, {QStringLiteral("密码管理"), u'M'},
      {QStringLiteral("系统设置"), u'S'}, {QStringLiteral("窗口"), u'W'},     {QStringLiteral("帮助"), u'H'},
  };
  return letters;
}

// Linear search of actionTable() by name; nullptr when no definition has it. The menu handlers
// capture only the name and look the definition up here each time they fire.
const ActionDef* findDef(const QString& name) {
  for (const ActionDef& d : actionTable())
    if (d.name == name) return &d;
  return nullptr;
}

}  // namespace

TFormMain::TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      prompt_(prompt),
      config_(config),
      context_{session, prompt, config, *this, this, [this](const QString& name) { run(name); },
               [this](const QString& name) { return childWindow(name); }} {
  setObjectName(QStringLiteral("TFormMain"));
  setWindowTitle(product::kName + QStringLiteral("商业管理软件主窗口"));
  setWindowIcon(QIcon(programFile(QStringLiteral("pic/kelvo.png"))));

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel1_ = new QFrame(central);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  Panel1_->setFrameShape(QFrame::StyledPanel);
  pnl1_ = new WindowStrip(central);
  mdi_ = new BackgroundArea(central);
  mdi_->setObjectName(QStringLiteral("img1"));
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(Panel1_);
  layout->addWidget(pnl1_);
  // Toolbar panel, then the window strip, then the work area, which takes all remaining height
  // (stretch 1).
  layout->addWidget(mdi_, 1);
  setCentralWidget(central);

  // The order matters: buildToolbar looks each button's action up in actions_, and a button whose
  // action is absent stays hidden.
  buildMenu();
  buildToolbar();
  // Bills and goods reach the journal's records about them through this window (its right
  // applies as from the menu).
  ui::setJournalOpener(this, [this](const QString& object) {
    const QString name = QStringLiteral("actCZRZ");
    run(name);
    if (QMdiSubWindow* sub = childWindow(name))
      if (auto* journal = sub->widget()->findChild<TFormCZRZ*>(); journal || (journal = qobject_cast<TFormCZRZ*>(sub->widget())))
        journal->showObject(object);
  });

  // A null window, sent when no window is active, leaves the strip's highlight as it is.
  connect(mdi_, &QMdiArea::subWindowActivated, pnl1_, [this](QMdiSubWindow* w) {
    if (w) pnl1_->highlight(w);
  });
  // A minimized window is first restored maximized, then activated.
  connect(pnl1_, &WindowStrip::activateRequested, this, [this](QMdiSubWindow* w) {
    if (w->isMinimized()) w->showMaximized();
    mdi_->setActiveSubWindow(w);
  });
}

// used starts with every reserved menu letter. A menu is created lazily on its caption's first
// definition, so a caption in menuOrder() without definitions gets no menu.
void TFormMain::buildMenu() {
  QString used;
  for (const QChar c : menuMnemonics()) used += c;
  // Item letters follow the item's place in its menu, hidden items included, so a user's
  // letters do not shift with his rights.
  static const QString itemLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
  // Example of the item letters: the third definition of a menu is captioned "(&C)" even when the
  // first two are hidden.
  for (const QString& menuCaption : menuOrder()) {
    QMenu* menu = nullptr;
    int item = 0;
    for (const ActionDef& def : actionTable()) {
      if (def.menu != menuCaption) continue;
      if (!menu) {
        QChar letter = menuMnemonics().value(menuCaption);
        // A menu added later without a letter of its own takes the first free one.
        for (char c = 'A'; letter.isNull() && c <= 'Z'; ++c)
          if (!used.contains(QLatin1Char(c))) used += (letter = QLatin1Char(c));
        menu = menuBar()->addMenu(QStringLiteral("%1(&%2)").arg(menuCaption, letter));
        menu->setObjectName(QStringLiteral("menu_") + menuCaption);
      }
      // itemLetters holds 35 letters; the 36th item of a menu and later ones get plain captions.
      const QChar letter = item < itemLetters.size() ? itemLetters.at(item) : QChar();
      ++item;
      // Actions are owned by the frame, not by their menu.
      auto* a = new QAction(letter.isNull() ? def.caption : QStringLiteral("%1(&%2)").arg(def.caption, letter), this);
      a->setObjectName(def.name);
      a->setProperty("category", def.menu);
      // This is the table's initial visibility; applyPermissions later also hides head-office-only
      // actions.
      a->setVisible(def.visible);
      if (!def.shortcut.isEmpty()) a->setShortcut(def.shortcut);
      const QString name = def.name;
      connect(a, &QAction::triggered, this, [this, name] {
        if (const ActionDef* d = findDef(name)) openAction(*d);
      });
      menu->addAction(a);
      // QHash::insert replaces, so a second definition with the same name would take over the
      // first's slot.
      actions_.insert(def.name, a);
    }
  }
  // The list of open windows is rebuilt each time the 窗口 menu is about to show.
  if (auto* windows = menuBar()->findChild<QMenu*>(QStringLiteral("menu_窗口")))
    connect(windows, &QMenu::aboutToShow, this, [this, windows] { listOpenWindows(windows); });
}

void TFormMain::listOpenWindows(QMenu* menu) {
  // Below the menu's own items: one item per open window, the one in front checked.
  for (QAction* a : menu->actions())
    if (a->property("openWindow").toBool()) {
      // Items marked openWindow, the separator included, come from the previous showing and are
      // removed before the list is rebuilt.
      menu->removeAction(a);
      a->deleteLater();
    }
  const QList<QMdiSubWindow*> open = mdi_->subWindowList();
  if (open.isEmpty()) return;
  auto* line = menu->addSeparator();
  line->setProperty("openWindow", true);
  int n = 0;
  for (QMdiSubWindow* sub : open) {
    ++n;
    const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
    // Only the first nine windows get the mnemonics &1 to &9; later ones show their title alone.
    auto* a = menu->addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title);
    a->setProperty("openWindow", true);
    a->setObjectName(QStringLiteral("window_") + sub->objectName());
    a->setCheckable(true);
    a->setChecked(sub == mdi_->activeSubWindow());
    // A QPointer, so an item that outlives its window does nothing when chosen.
    QPointer<QMdiSubWindow> target(sub);
    connect(a, &QAction::triggered, this, [this, target] {
      if (!target) return;
      if (target->isMinimized()) target->showMaximized();
      mdi_->setActiveSubWindow(target);
      pnl1_->highlight(target);
    });
  }
}

// Every entry gets a button that is added to the row and to toolButtons_, even when its action is
// missing; such a button stays hidden and disabled. Icons are set later, in prepare().
void TFormMain::buildToolbar() {
  auto* row = new QHBoxLayout(Panel1_);
  row->setContentsMargins(4, 2, 4, 2);
  int shown = 0;
  for (const ToolbarButton& t : kToolbar) {
    QAction* a = action(QString::fromLatin1(t.action));
    auto* b = new QToolButton(Panel1_);
    b->setObjectName(QString::fromLatin1(t.name));
    b->setText(QString::fromUtf8(t.caption));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setVisible(a != nullptr);
    b->setEnabled(a != nullptr);
    row->addWidget(b);
    toolButtons_ << qMakePair(b, QString::fromLatin1(t.action));
    if (!a) continue;
    ++shown;
    // The button follows its action's enabled state, so disabling the action in applyPermissions
    // also greys the button.
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    connect(b, &QToolButton::clicked, a, [a] {
      if (a->isEnabled()) a->trigger();
    });
  }
  row->addStretch();
  // The whole panel is hidden when no entry has an action.
  Panel1_->setVisible(shown > 0);
}

QAction* TFormMain::action(const QString& name) const { return actions_.value(name); }

void TFormMain::run(const QString& actionName) {
  // Unknown or disabled actions are silently ignored, just like a greyed menu item.
  if (QAction* a = action(actionName); a && a->isEnabled()) a->trigger();
}

// The stored QPointer turns null once a sub-window is deleted on close, so a closed window reads
// back as nullptr.
QMdiSubWindow* TFormMain::childWindow(const QString& actionName) const { return children_.value(actionName); }
QMdiArea* TFormMain::mdiArea() const { return mdi_; }
bool TFormMain::hasBackground() const { return mdi_->hasPicture(); }

void TFormMain::prepare() {
  // A second call returns at once.
  if (prepared_) return;
  prepared_ = true;
  // 1. Toolbar pictures (a missing one leaves the button without).
  for (const auto& [button, actionName] : toolButtons_)
    for (const ToolbarButton& t : kToolbar)
      if (button->objectName() == QLatin1String(t.name)) button->setIcon(QIcon(programFile(QString::fromLatin1(t.picture))));
  // 2. Status bar.
  fillStatusBar();
  // 3. Permissions of the user's set.
  applyPermissions();
  // 4.
  QCoreApplication::processEvents();
  // 5. Navigation window.
  try {
    // The navigation window opens only when its system parameter is set. A database error is
    // reported and startup goes on.
    if (SysPara(session_.db()).daohang())
      if (const ActionDef* nav = findDef(QStringLiteral("N73"))) openAction(*nav);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // 6. Background picture.
  loadBackground();
  // 7.
  QCoreApplication::processEvents();
  // 8. Folder of the goods pictures.
  try {
    // On a database error PicturePath keeps its previous value.
    session_.PicturePath = SysPara(session_.db()).picpath();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // Promotions switch their goods' prices now and every few minutes (on a database server by
  // the server's date). A machine whose date is far from the server's is told once per run.
  auto promotions = [this, warned = std::make_shared<bool>(false)] {
    // warned lives in a shared_ptr because connect copies the lambda, and the first call and every
    // timer tick must share one flag.
    if (applyDuePromotionsQuietly(session_.db(), session_.clock().today()).clockRefused && !*warned) {
      *warned = true;
      prompt_.inform(kPromotionClockWarning);
    }
  };
  // The first run happens now, then the timer repeats every 5 × 60 × 1000 = 300000 ms, that is,
  // five minutes. The timer is owned by the frame.
  promotions();
  auto* promotionTimer = new QTimer(this);
  promotionTimer->setObjectName(QStringLiteral("promotionTimer"));
  connect(promotionTimer, &QTimer::timeout, this, promotions);
  promotionTimer->start(5 * 60 * 1000);
  // 9. Stock reminder.
  showStockReminder();
}

void TFormMain::fillStatusBar() {
  auto* bar = statusBar();
  bar->setObjectName(QStringLiteral("stat1"));
  // Seven labels: caption and value pairs for user id, user name and login time, then an empty
  // one. The login time joins the session's work date with the clock's current time.
  const QStringList panels{QStringLiteral("用户ID："),
                           session_.CurrentUserId,
                           QStringLiteral("用户名："),
                           session_.CurrentUserName,
                           QStringLiteral("登录时间："),
                           session_.workDate().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                               session_.clock().now().toString(QStringLiteral("HH:mm:ss")),
                           QString()};
  for (int i = 0; i < panels.size(); ++i) {
    auto* l = new QLabel(panels[i], bar);
    l->setObjectName(QStringLiteral("stat1_%1").arg(i));
    // Odd indices, which hold the values, get at least 90 px.
    l->setMinimumWidth(i % 2 ? 90 : 0);
    // Only the last, empty label stretches, filling the rest of the bar.
    bar->addWidget(l, i == panels.size() - 1 ? 1 : 0);
  }
}

void TFormMain::applyPermissions() {
  const Access access = Access::backOffice(session_.db(), session_.CurrentUserId);
  // A failed read is reported, but the flags and enabled states still come from the access object
  // as returned.
  if (access.readFailed()) prompt_.dbError(access.error());
  flags_ = access.flags();
  bool headOffice = false;
  try {
    // Any database error here leaves headOffice false, hiding the head-office-only actions.
    headOffice = chain::showsShops(session_.db());
  } catch (const DbError&) {
    // Unknown: the chain's windows stay out of the way.
  }
  for (const ActionDef& def : actionTable()) {
    if (def.headOfficeOnly)
      if (QAction* a = action(def.name)) a->setVisible(def.visible && headOffice);
    if (def.flag.isEmpty()) continue;
    // Actions without a flag keep the enabled state they were built with.
    if (QAction* a = action(def.name)) a->setEnabled(access.allows(def.flag));
  }
}

void TFormMain::loadBackground() {
  const QString configured = config_.backgroundPicture().trimmed();
  // A configured picture that is empty after trimming or does not load falls back to
  // pic/beijing.jpg. If that also fails, the area keeps its current look.
  if (!configured.isEmpty() && setBackground(configured)) return;
  setBackground(programFile(QStringLiteral("pic/beijing.jpg")));
}

bool TFormMain::setBackground(const QString& file) {
  QPixmap pic;
  // An empty name or an unloadable file leaves the current picture untouched.
  if (file.isEmpty() || !pic.load(file)) return false;
  mdi_->setPicture(pic);
  return true;
}

void TFormMain::showStockReminder() {
  const auto make = stockReminder();
  // Nothing appears when there is no reminder factory, when the kctx parameter is off, when
  // reading it fails (the error is reported), or when the factory returns null.
  if (!make) return;
  try {
    if (!SysPara(session_.db()).kctx()) return;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  QWidget* w = make(context_);
  if (!w) return;
  // A tool window of the frame that stays on top, at the bottom right of the work area.
  w->setParent(this, Qt::Tool | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->adjustSize();
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen->availableGeometry();
  // adjustSize ran first so that width() and height() are final. The window goes to the
  // bottom-right corner of the available area of the frame's screen, or of the primary screen.
  w->move(work.left() + work.width() - w->width(), work.top() + work.height() - w->height());
  w->show();
}

void TFormMain::openAction(const ActionDef& def) {
  try {
    // Administrative windows ask again: the rights read at start may have changed since.
    if (isAdministrativeFlag(def.flag) && !stillAllowed(session_, prompt_, def.flag)) return;
    switch (def.open.opens) {
      case Opens::Command:
        if (def.open.command) def.open.command(context_);
        break;
      case Opens::Modal: {
        if (!def.open.dialog) break;
        // The dialog is deleted when this scope ends, after exec() returns.
        std::unique_ptr<QDialog> dialog(def.open.dialog(context_));
        if (dialog) dialog->exec();
        break;
      }
      case Opens::Child: {
        // An action whose window is already open reuses it: restored if minimized, then activated
        // and highlighted.
        if (QMdiSubWindow* open = children_.value(def.name)) {
          if (open->isMinimized()) open->showMaximized();
          mdi_->setActiveSubWindow(open);
          pnl1_->highlight(open);
          break;
        }
        if (!def.open.window) break;
        QWidget* w = def.open.window(context_);
        if (!w) break;
        // A window without a title takes the menu caption.
        if (w->windowTitle().isEmpty()) w->setWindowTitle(def.caption);
        QMdiSubWindow* sub = mdi_->addSubWindow(w);
        // The sub-window deletes itself on close, which nulls its children_ entry, so the next
        // open builds a fresh window.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName(QStringLiteral("sub_") + w->objectName());
        sub->setWindowIcon(windowIcon());
        w->installEventFilter(this);
        children_.insert(def.name, sub);
        // The strip entry is named after the widget's object name, or the action name when that is
        // empty.
        pnl1_->add(sub, w->objectName().isEmpty() ? def.name : w->objectName());
        sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
        break;
      }
    }
  } catch (const DbError& e) {
    // A DbError thrown by any factory or command ends up here and is reported.
    prompt_.dbError(e.text());
  }
}

bool TFormMain::eventFilter(QObject* o, QEvent* e) {
  // A child window that closes itself (its "退出" button) takes its frame with it.
  if (e->type() == QEvent::Close) {
    if (auto* w = qobject_cast<QWidget*>(o)) {
      QPointer<QWidget> child(w);
      // The frame is closed on a later pass of the event loop, once the child's close has
      // finished. It closes only if both still exist and the child is hidden, so a close the child
      // refused changes nothing.
      QPointer<QMdiSubWindow> sub(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
      if (sub)
        QTimer::singleShot(0, this, [child, sub] {
          if (child && sub && !child->isVisible()) sub->close();
        });
    }
  }
  // Events always go on to the base class.
  return QMainWindow::eventFilter(o, e);
}

void TFormMain::changeBackground() {
  auto dlgOpenPic1 = files::create(this, QStringLiteral("更改背景"), programFile(QStringLiteral("pic")),
                                   QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"));
  dlgOpenPic1->setObjectName(QStringLiteral("dlgOpenPic1"));
  dlgOpenPic1->setFileMode(QFileDialog::ExistingFile);
  // Cancelling, or a dialog that returns no file, changes nothing.
  if (dlgOpenPic1->exec() != QDialog::Accepted || dlgOpenPic1->selectedFiles().isEmpty()) return;
  const QString file = dlgOpenPic1->selectedFiles().first();
  // The path is stored and the configuration saved only once the picture has actually loaded.
  if (!setBackground(file)) return;
  config_.ini().setValue(QStringLiteral("pic"), QStringLiteral("pic"), file);
  config_.save();
}

void TFormMain::changeSkin() {
  auto dlgOpen1 = files::create(this, QStringLiteral("更改皮肤"), programFile(QStringLiteral("skin")),
                                QStringLiteral("皮肤文件 (*.skn *.qss);;所有文件 (*)"));
  dlgOpen1->setObjectName(QStringLiteral("dlgOpen1"));
  dlgOpen1->setFileMode(QFileDialog::ExistingFile);
  if (dlgOpen1->exec() != QDialog::Accepted || dlgOpen1->selectedFiles().isEmpty()) return;
  const QString file = dlgOpen1->selectedFiles().first();
  // An unusable file leaves the look and the configuration as they were.
  if (!skin::choose(config_, file)) prompt_.inform(skin::kUnusable.arg(QDir::toNativeSeparators(file)));
}

void TFormMain::tile() { mdi_->tileSubWindows(); }
void TFormMain::cascade() { mdi_->cascadeSubWindows(); }

void TFormMain::closeEvent(QCloseEvent* e) {
  // Declining the confirmation keeps the program running.
  if (prompt_.confirm(QStringLiteral("你确定要退出本程序吗？"))) e->accept();
  else e->ignore();
}

}  // namespace kelvo::backoffice
