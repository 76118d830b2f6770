#pragma once
#include <QString>

namespace kelvo {

class AppConfig;
class Prompt;
class Session;

// What a new shop still lacks before its first work in the back office.
struct FirstRunNeeds {
  bool shopName = false;       // no shop name (parameter dm)
  bool warehouse = false;      // no warehouse at all
  bool machine = false;        // this machine's number not set in its configuration
  bool adminPassword = false;  // ADMIN still logs in with the initial password
  bool noGoods = false;        // an empty catalogue: the goods import is offered at the end
  bool any() const { return shopName || warehouse || machine || adminPassword; }
  QString missing() const;  // the lacking things in words, for whoever cannot set them
};

// What the first-run steps collect.
struct FirstRunValues {
  QString shopName;
  QString warehouseId;
  QString warehouseName;
  QString machine;
  QString password;
  QString password2;
};

// The first start of a new shop: the back office asks for what it lacks (only that) before
// anything else, and stores it all at once.
class FirstRun {
 public:
  static inline const QString kAdmin = QStringLiteral("ADMIN");
  static inline const QString kShopNameEmpty = QStringLiteral("请输入店名（打印在小票和单据上）。");
  static inline const QString kWarehouseEmpty =
      QStringLiteral("请输入第一个仓库的编号和名称，例如 01、门店。");
  static inline const QString kWarehouseIdBad =
      QStringLiteral("仓库编号只能由 1 到 10 位数字或字母组成，例如 01。");
  static inline const QString kMachineBad = QStringLiteral(
      "机器号只能由 1 到 4 位数字或字母组成，例如 "
      "01。\n本店每台电脑（后台和收银机）的机器号都不能相同：它是单据号的一部分。");
  static inline const QString kMachineTaken = QStringLiteral(
      "机器号 %1 已是本店一台收银机的机器号，请换一个（每台电脑的机器号都不能相同）。");
  static inline const QString kPasswordEmpty = QStringLiteral("请输入管理员 ADMIN 的新密码。");
  static inline const QString kPasswordShort = QStringLiteral("新密码至少要 6 位。");
  static inline const QString kPasswordInitial =
      QStringLiteral("新密码不能是初始密码 %1：谁都知道它。请换一个只有管理员知道的密码。");
  static inline const QString kPasswordDiffer =
      QStringLiteral("两次输入的新密码不一致，请重新输入。");
  static inline const QString kSaveFailed =
      QStringLiteral("首次设置没有保存，请再试一次。\n原因：%1");
  static inline const QString kNotAdmin = QStringLiteral(
      "本店还没有完成首次设置（%1）。\n请让管理员用 ADMIN 登录后台，按提示完成设置。");
  static inline const QString kQuitQuestion = QStringLiteral(
      "首次设置还没有完成，现在退出吗？\n已填写的内容不会保存，下次启动后台时再从头设置。");

  FirstRun(Session& session, AppConfig& config, Prompt& prompt)
      : session_(session), config_(config), prompt_(prompt) {}

  // What this shop and machine lack. A read failure is shown and counts as nothing lacking
  // (the back office then opens as before).
  FirstRunNeeds check();
  // Whether the logged-in user is the one who sets up the shop.
  bool mayRun() const;

  // What the warehouse and machine steps offer. A chain shop's codes must differ from every
  // other shop's and the head office's ("01" is everybody's first): they start with the
  // shop's code and number, which the chain gave out once.
  struct Suggestions {
    QString warehouseId;
    QString machine;
    bool chainShop = false;
  };
  Suggestions suggestions();

  // Each step's check: false after its message.
  bool checkShopName(const FirstRunValues& v);
  bool checkWarehouse(const FirstRunValues& v);
  bool checkMachine(const FirstRunValues& v);
  bool checkPassword(const FirstRunValues& v);

  // Checks again and stores what `needs` names: the shop name, the warehouse and the new
  // ADMIN password in one transaction (journaled), the machine number in this machine's
  // configuration, written before the commit and put back when the commit fails.
  bool save(const FirstRunValues& v, const FirstRunNeeds& needs);

 private:
  Session& session_;
  AppConfig& config_;
  Prompt& prompt_;
};

}  // namespace kelvo
