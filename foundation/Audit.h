#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kelvo {

class Db;
class Prompt;
class Session;

// The journal of overrides and sensitive changes ("操作日志"). Rows are only ever inserted
// (the database refuses updates and deletes); each machine's rows form a hash chain so a
// changed, removed or reordered row is found by verifyAudit.
namespace audit {

// What happened: the journal stores these texts as they stand.
namespace action {
// Till.
inline const QString ReturnPassword = QStringLiteral("使用退货密码");
inline const QString Return = QStringLiteral("退货");
inline const QString LineDiscount = QStringLiteral("单品折扣");
inline const QString SaleDiscount = QStringLiteral("整单折扣");
inline const QString BelowFloor = QStringLiteral("低于折扣底线");
inline const QString LineDeleted = QStringLiteral("删除已扫商品");
inline const QString SaleVoided = QStringLiteral("整单作废");
inline const QString CrashSaleVoided = QStringLiteral("启动时作废未完成销售");
inline const QString HeldRecalled = QStringLiteral("取回挂单");
inline const QString HeldVoided = QStringLiteral("作废挂单");
inline const QString DrawerOpened = QStringLiteral("无销售开钱箱");
inline const QString ReceiptReprinted = QStringLiteral("重打小票");
inline const QString CardPayment = QStringLiteral("卡消费");
inline const QString ChangeToCard = QStringLiteral("找零存卡");
inline const QString Login = QStringLiteral("登录");
inline const QString LoginFailed = QStringLiteral("登录失败");
inline const QString Locked = QStringLiteral("锁屏");
// Back office.
inline const QString BillPosted = QStringLiteral("单据生效");
inline const QString PromotionStopped = QStringLiteral("停止促销");
inline const QString GoodsPriceChanged = QStringLiteral("修改商品价格");
inline const QString GoodsStopped = QStringLiteral("停用商品");
inline const QString GoodsDeleted = QStringLiteral("删除商品");
inline const QString PaymentMarked = QStringLiteral("付款");
inline const QString CollectionMarked = QStringLiteral("收款");
inline const QString StocktakeReviewed = QStringLiteral("盘点审核");
inline const QString DailyClosing = QStringLiteral("日结");
inline const QString UserChanged = QStringLiteral("修改用户");
inline const QString PermissionsChanged = QStringLiteral("修改权限");
inline const QString PasswordChanged = QStringLiteral("修改密码");
inline const QString PasswordReset = QStringLiteral("重置密码");
inline const QString SettingsChanged = QStringLiteral("修改系统设置");
inline const QString Backup = QStringLiteral("备份");
inline const QString Restore = QStringLiteral("恢复");
inline const QString DatabaseUpgraded = QStringLiteral("数据库升级");
inline const QString QueryRun = QStringLiteral("查询分析器");
inline const QString GoodsImported = QStringLiteral("导入商品");
}  // namespace action

// The till's overrides: the ones the per-cashier summary counts.
const QStringList& overrideActions();

struct Entry {
  QString action;  // one of audit::action
  QString object;  // bill number, goods code, member card...
  QString oldValue;
  QString newValue;
  QString reason;
};

// Who writes: the chain is the machine's; a till's local database keeps a chain of its own
// (uploaded with its sales) so the two never fork.
struct Writer {
  QString machine;
  QString program;
  QString userId;
  QString userName;
  QDateTime localNow;  // the machine's time; a server database's own time replaces it
  bool localDatabase = false;
  QString chain() const;
};

// The writer of `session` on `db` (the till's local database when it is session.con_local).
Writer writerOf(Session& session, Db& db);

// The database server's time (an offset kept per connection, refreshed now and then); the
// embedded database has no server: `localNow`. For decisions several machines share.
QDateTime serverNow(Db& db, const QDateTime& localNow);

// Appends one record to the writer's chain on `db`, within the caller's transaction when
// there is one (a posting and its record commit or roll back together). Throws DbError.
void record(Db& db, const Writer& writer, const Entry& entry);
void record(Session& session, Db& db, const Entry& entry);

// The reason of a till override (return password, a discount below the floor, a void, the
// drawer without a sale): asked from the shop's list when the shop's setting wants one, else
// empty. nullopt: the person cancelled and the override does not happen.
std::optional<QString> overrideReason(Db& db, Prompt& prompt, const QString& action);
// The same with the shop's setting (czyy) and list (czyylb) as a screen already holds them.
std::optional<QString> overrideReason(bool ask, const QStringList& reasons, Prompt& prompt,
                                      const QString& action);

// The SHA-256 (hex) of a record: the previous record's hash and every field of this one.
struct Row {
  QString chain;
  qint64 seq = 0;
  QDateTime ts;
  QString machine, program, userId, userName, action, object, oldValue, newValue, reason;
  QString prevHash, hash;
};
QString hashOf(const Row& row);

struct Verification {
  qint64 records = 0;
  int chains = 0;
  qint64 elapsedMs = 0;
  bool ok = true;
  // The first record found wrong: its chain, sequence number and what is wrong with it.
  QString badChain;
  qint64 badSeq = 0;
  QString problem;
  QString text() const;  // the report shown to the person
};

// Walks every chain. `progress` (records done) may be called now and then.
Verification verify(Db& db, const std::function<void(qint64)>& progress = {});

// Copies the records of the local database's chains that the main database lacks, each
// once; returns how many were added. Runs in the caller's transaction on `to`.
int upload(Db& from, Db& to);

}  // namespace audit
}  // namespace kelvo
