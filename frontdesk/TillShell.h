#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/AppConfig.h"
#include "foundation/RowSet.h"
#include "users/Permissions.h"

namespace kelvo {

class AppConfig;
class Db;
class Prompt;
class Session;

// The till launcher's buttons in their fixed order: digit key, name, caption, picture, the
// qtqx right that enables it, whether it needs the online mode, and whether something opens
// it in this build (subsystems register what a button opens, foundation/ui/Actions.h;
// buttons nothing opens stay hidden).
struct TillButton {
  QString name;
  QString caption;
  QString picture;
  int key = -1;  // digit that clicks it, -1 none
  bool built = false;
  QString flag;  // qtqx column; empty: always enabled
  bool onlineOnly = false;
};
const QList<TillButton>& tillButtons();
void setTillButtonBuilt(const QString& name, bool built);  // later windows register themselves

struct ButtonState {
  bool visible = false;
  bool enabled = false;
};

// The launcher's logic: enabled states from the user's flags and the mode, the checks
// before a cashier screen, the online-only refusals.
class TillShell {
public:
  TillShell(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

  // Reads the permissions (refusing a user without dlsy: false, and the program ends),
  // seeme, and opens con_local ("连接本地服务器失败" on failure, the till goes on).
  bool prepare();
  ButtonState state(const QString& button) const;
  // "收银(1)" and "收银(触摸)": false after "机器号或仓库编号设置不正确，不能登陆", or (no warehouse
  // set, the shop without any) after kNoWarehouse; the program ends.
  bool mayOpenCashierScreen();
  // "上传数据(3)", "下载数据(4)", "仓库调拨": false after the offline message.
  bool mayRunOnline(const QString& button);
  // Before any launcher button opens what it opens: an online-only button in the offline mode
  // is refused as above; a button opening a back-office window needs that window's back-office
  // right (qx flag `right`), read afresh: false after noRight(button).
  bool mayOpen(const QString& button, const QString& right);
  // "你没有仓库调拨的权限": the button's caption without its digit.
  static QString noRight(const QString& button);
  const std::optional<Flags>& flags() const { return access_.flags(); }
  // Online, the shop has no warehouse yet (its back office is not set up).
  bool shopHasNoWarehouse() const { return noWarehouse_; }

  // Names the setting and where it is changed: the launcher's settings button.
  static inline const QString kBadMachine = QStringLiteral(
      "机器号或仓库编号设置不正确，不能登陆。\n请在收银主界面按“系统设置(5)”，填写本机的“机器号”并选择“对应仓库”，确定后再进入收银。");
  // A new shop before its first start of the back office.
  static inline const QString kNoWarehouse = QStringLiteral(
      "本店还没有仓库，收银机还不能销售。\n请先在后台（Kelvo 后台管理）用 ADMIN 登录完成首次设置，"
      "或在“基本资料”→“仓库资料”中新增仓库；再在收银主界面按“系统设置(5)”，选择本机的“对应仓库”。");
  static inline const QString kLocalFailed = QStringLiteral("连接本地服务器失败");
  static inline const QString kQuit = QStringLiteral("你确定要退出前台收银程序吗？");

private:
  Session& session_;
  Prompt& prompt_;
  Access access_;
  bool noWarehouse_ = false;
};

// TFormSet: the till's own settings in KVconfig.ini.
struct TillSettings {
  QString machine;
  QString warehouse;
  bool print = false;
  bool display = false;
  bool skin = false;
  static TillSettings read(const AppConfig& config);
};
// Writes the five keys and takes over at once what takes effect at once (warehouse,
// receipt printing, display); the machine number waits for the next start.
bool saveTillSettings(AppConfig& config, Session& session, const TillSettings& s, QString* error = nullptr);

// "下载小票格式&D": the receipt template from the database into the file beside the till.
void downloadReceiptTemplate(Db& db, Prompt& prompt, const QString& targetFile);

// TFormLock: only the logged-in cashier's password unlocks.
QString lockCaption(const Session& session);
bool unlockTill(Session& session, Prompt& prompt, const QString& typed);
// Journals the lock (a wrong password to unlock is journaled as a failed login). False when the
// journal cannot be written: the database error was shown.
bool lockTillNow(Session& session, Prompt& prompt);

// TFormSelectUser: salespeople (set "04") whose name contains the text.
RowSet findSalespeople(Db& db, const QString& text);

// TFormInputPWD: the return password; without a stored one the configured default is in force.
bool checkReturnPassword(Db& db, Prompt& prompt, const QString& typed,
                         const QString& defaultPassword = AppConfig::kDefaultReturnPassword);

}  // namespace kelvo
