/*
 * Backs the till launcher: the list of its buttons and whether each is shown and enabled, the
 * checks made before a cashier screen or an online-only window opens, and the small dialogs around
 * it (settings, receipt template, lock and unlock, salesperson search, return password). prepare
 * must run first: it loads into access_ the front-desk permissions that state reads, notes for
 * mayOpenCashierScreen whether an online shop has no warehouse yet, opens the local database and
 * registers the machine number. Whether a button is shown depends on its built flag, which
 * setTillButtonBuilt changes in the one shared static list. Database errors are shown through the
 * Prompt and end as false or an early return.
 */
#include "frontdesk/TillShell.h"

#include "foundation/Audit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/LikePattern.h"
#include "foundation/Log.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Startup.h"
#include "bills/Pricing.h"
#include "foundation/SysPara.h"
#include "frontdesk/OfflineSync.h"
#include "users/PasswordChange.h"

namespace kelvo {
namespace {

// A function-local static: the list is built on the first call and shared by tillButtons and
// setTillButtonBuilt. Key -1 means no digit clicks the button.
QList<TillButton>& buttons() {
  // The launcher's own four are there from the start; the others show once registered.
  // clang-format off
  static QList<TillButton> b = {
      // name            caption          picture            key  built  right     online only
      {"btn_sale",       "收银(1)",      "pic/SY.PNG",     1,   false,  {},        false},
      {"btn_changePSW",  "更改密码(2)",  "pic/PWD.PNG",    2,   true,   {},        true},
      {"btn_up",         "上传数据(3)",  "pic/UP.PNG",     3,   false,  {},        true},
      {"btn_down",       "下载数据(4)",  "pic/DOWN.PNG",   4,   false,  {},        true},
      {"btn_set",        "系统设置(5)",  "pic/SET.PNG",    5,   true,   "qtxtsz",  false},
      {"btn_PD",         "盘点(6)",      "pic/PD.PNG",     6,   false,  {},        true},
      {"btn_skin",       "更换皮肤(7)",  "pic/skin.PNG",   7,   true,   {},        false},
      {"btn_close",      "退出(0)",      "pic/quit.png",  0,   true,   {},        false},
      {"btn_xsls",       "销售流水",     "pic/ls.PNG",     -1,  false,  "qtxsls",  false},
      {"btn_sphz",       "商品汇总",     "pic/SPHZ.PNG",   -1,  false,  "qtsphz",  false},
      {"btn_syhz",       "收银汇总",     "pic/SYHZ.PNG",   -1,  false,  "qtsyhz",  false},
      {"btn_stock",      "库存查询",     "pic/stock.png",  -1,  false,  "qtkccx",  false},
      {"btn_diaobo",     "仓库调拨",     "pic/dbgl.PNG",   -1,  false,  {},        true},
      {"btn_TOUCH",      "收银(触摸)",   "pic/TOUCH.PNG",  -1,  false,  {},        false},
      {"btn_kb",         "开班",         "pic/ok.png",     -1,  false,  "qtkb",    false},
      {"btn_jb",         "交班",         "pic/SYHZ.PNG",   -1,  false,  "qtkb",    false},
      {"btn_sfk",        "收付款",       "pic/dh_pfsk.png", -1, false,  "qtsfk",   false},
  };
  // clang-format on
  return b;
}

}  // namespace

const QList<TillButton>& tillButtons() { return buttons(); }

void setTillButtonBuilt(const QString& name, bool built) {
  // Every entry with that name is updated; an unknown name changes nothing.
  for (TillButton& b : buttons())
    if (b.name == name) b.built = built;
}

bool TillShell::prepare() {
  Db& db = session_.db();
  try {
    access_ = Access::frontDesk(db, session_.CurrentUserId);
    // A failed permission read is turned into a DbError so it is reported by the catch below.
    if (access_.readFailed()) throw DbError(access_.error());
    // mayUseTill receives prompt_ and gives its own refusal message.
    if (!mayUseTill(access_.flags(), prompt_)) return false;
    session_.SeeMe = SysPara(db).seeme();
    // A new shop's till: the launcher says it at once, the cashier screens refuse with it.
    noWarehouse_ = session_.IsOnline && db.scalar(QStringLiteral("SELECT count(*) FROM ckzl")).toLongLong() == 0;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  // The till's offline database: a new one gets its tables at once (the first download fills
  // them); one this program cannot use is refused with the reason.
  auto local = startup::connect(AppConfig::Database{session_.LocalSettings, true}, QStringLiteral("con_local"),
                                kLocalFailed, QString(), prompt_, startup::Purpose::TillCache);
  // A failed local connection does not stop prepare; con_local stays unset, which also skips the
  // registration below.
  if (local.db) {
    session_.con_local = std::move(local.db);
  } else {
    qCWarning(logStart) << "till offline database:" << local.detail;
    prompt_.inform(local.failure);
  }
  // Two tills sharing a machine number would share sale numbers: the number belongs to the
  // till that registered it first.
  if (session_.IsOnline && session_.con_local && !session_.MachineNo.trimmed().isEmpty()) {
    try {
      QString reason;
      // A refusal (the number belongs to another till) shows the reason and ends prepare with
      // false.
      if (!offline::registerTill(db, *session_.con_local, session_.MachineNo.trimmed(), &reason)) {
        prompt_.inform(reason);
        return false;
      }
    } catch (const DbError& e) {
      // Not knowing must not stop the sale: the download and upload check again.
      qCWarning(logStart).noquote() << "till registration:" << e.text();
    }
  }
  // Promotions due today switch before the first sale of an online till.
  if (session_.IsOnline) applyDuePromotionsQuietly(db, session_.clock().today());
  return true;
}

ButtonState TillShell::state(const QString& name) const {
  ButtonState s;
  const TillButton* button = nullptr;
  for (const TillButton& b : tillButtons())
    if (b.name == name) button = &b;
  // An unknown or unbuilt button keeps both fields false, so it is hidden.
  if (!button || !button->built) return s;
  s.visible = true;
  s.enabled = true;
  // The flag is checked against the front-desk permissions read in prepare; after that, the
  // offline mode disables any online-only button.
  if (!button->flag.isEmpty()) s.enabled = access_.allows(button->flag);
  if (!session_.IsOnline && button->onlineOnly) s.enabled = false;
  return s;
}

bool TillShell::mayOpenCashierScreen() {
  // A new till of a new shop: no warehouse to choose yet, and the message says where it is made.
  if (noWarehouse_ && session_.TillWarehouseId.trimmed().isEmpty()) {
    prompt_.inform(kNoWarehouse);
    return false;
  }
  if (session_.MachineNo.trimmed().isEmpty() || session_.TillWarehouseId.trimmed().isEmpty()) {
    prompt_.inform(kBadMachine);
    return false;
  }
  return true;
}

bool TillShell::mayRunOnline(const QString& button) {
  if (session_.IsOnline) return true;
  // Any other button is refused offline without a message.
  if (button == u"btn_up") prompt_.inform(QStringLiteral("你现在是脱机模式，不能上传数据"));
  else if (button == u"btn_down") prompt_.inform(QStringLiteral("你现在是脱机模式，不能下载数据"));
  else if (button == u"btn_diaobo") prompt_.inform(QStringLiteral("你现在是脱机模式，不能调拨"));
  return false;
}

bool TillShell::mayOpen(const QString& button, const QString& right) {
  for (const TillButton& b : tillButtons())
    if (b.name == button && b.onlineOnly && !mayRunOnline(button)) return false;
  if (right.isEmpty()) return true;
  // Read at each press: a right taken away in the back office holds at once.
  if (Access::backOffice(session_.db(), session_.CurrentUserId).allows(right)) return true;
  prompt_.inform(noRight(button));
  return false;
}

QString TillShell::noRight(const QString& button) {
  QString caption = button;
  for (const TillButton& b : tillButtons())
    if (b.name == button) caption = b.caption;
  // Strips a trailing digit in brackets, so "上传数据(3)" becomes "上传数据"; an unknown button shows its
  // own name.
  static const QRegularExpression digit(QStringLiteral("\\(\\d\\)$"));
  return QStringLiteral("你没有%1的权限").arg(caption.remove(digit));
}

TillSettings TillSettings::read(const AppConfig& c) {
  TillSettings s;
  s.machine = c.tillMachine();
  s.warehouse = c.tillWarehouse();
  s.print = c.printReceipt();
  s.display = c.customerDisplay();
  s.skin = c.useSkin();
  return s;
}

bool saveTillSettings(AppConfig& config, Session& session, const TillSettings& s, QString* error) {
  IniFile& ini = config.ini();
  // Machine number and warehouse are trimmed before they are written.
  ini.setValue("Set", "machine", s.machine.trimmed());
  ini.setValue("Set", "ckid", s.warehouse.trimmed());
  ini.setBool("Set", "print", s.print);
  ini.setBool("Set", "gx", s.display);
  ini.setBool("skin", "UseSkin", s.skin);
  // The session takes the new values only once the file is saved; the machine number is not
  // applied to the session.
  if (!config.save(error)) return false;
  session.TillWarehouseId = s.warehouse.trimmed();
  session.PrintReceipt = s.print;
  session.CustomerDisplayOn = s.display;
  return true;
}

void downloadReceiptTemplate(Db& db, Prompt& prompt, const QString& targetFile) {
  try {
    auto row = db.first(QStringLiteral("SELECT reportfile FROM report WHERE reportname = :name"),
                        {{"name", QStringLiteral("QTSALEREPORT")}});
    if (!row) {
      prompt.inform(QStringLiteral("QTSALEREPORT还没设计"));
      return;
    }
    // The template's folder is created first, so a missing directory does not make the write fail.
    QDir().mkpath(QFileInfo(targetFile).absolutePath());
    // Replace the file whole: a failed write leaves the previous template in place.
    QSaveFile f(targetFile);
    // Failing to open, to write or to commit all give the same message; until commit the file on
    // disk is not touched.
    if (!f.open(QIODevice::WriteOnly) || f.write(row->value(0).toByteArray()) < 0 || !f.commit()) {
      prompt.inform(QStringLiteral("下载QTSALEREPORT报表失败"));
      return;
    }
    prompt.inform(QStringLiteral("下载成功"));
  } catch (const DbError&) {
    prompt.inform(QStringLiteral("下载QTSALEREPORT报表失败"));
  }
}

QString lockCaption(const Session& session) {
  return QStringLiteral("此机已由") + session.CurrentUserName + QStringLiteral("锁定，请输入密码解锁");
}

bool unlockTill(Session& session, Prompt& prompt, const QString& typed) {
  try {
    // The typed password is trimmed before it is checked against the current user's stored login
    // password.
    if (password::verify(passwords::storedLoginPassword(session.db(), session.CurrentUserId), typed.trimmed()))
      return true;
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
  // A wrong password is journaled as a failed login with the lock caption. If that journal write
  // fails, the database error is shown instead of "密码错误".
  try {
    audit::record(session, session.db(), {audit::action::LoginFailed, session.CurrentUserId, {}, {}, lockCaption(session)});
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
  prompt.inform(QStringLiteral("密码错误"));
  return false;
}

bool lockTillNow(Session& session, Prompt& prompt) {
  try {
    audit::record(session, session.db(), {audit::action::Locked, session.CurrentUserId});
    return true;
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
}

RowSet findSalespeople(Db& db, const QString& text) {
  // Only users with purviewid '04' are returned, ordered by userid; the pattern from
  // like::contains is matched with backslash as the escape character.
  auto q = db.exec(QStringLiteral("SELECT userid, username FROM usertable WHERE purviewid = '04' AND "
                                  "username LIKE :username ESCAPE '\\' ORDER BY userid"),
                   {{"username", like::contains(text)}});
  return RowSet::fromQuery(q);
}

bool checkReturnPassword(Db& db, Prompt& prompt, const QString& typed, const QString& defaultPassword) {
  // With no return password stored, the default passed in is the one checked.
  const QString stored = SysPara(db).tuiHuoPwd().value_or(defaultPassword);
  if (password::verifyReturnPassword(stored, typed)) return true;
  prompt.inform(QStringLiteral("密码错误"));
  return false;
}

}  // namespace kelvo
