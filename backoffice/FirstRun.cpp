/*
 * Finds what a new shop and machine still lack, checks each value the first-run steps collect, and
 * stores them. check() fills FirstRunNeeds from the machine's configuration and the database,
 * suggestions() proposes codes for the warehouse and machine steps, and each checkX() shows its
 * own message before returning false. save() runs the checks again for the needed parts only, then
 * writes the shop name, warehouse and password in one transaction and the machine number into the
 * configuration file. It puts the configuration and the session's machine number back when
 * anything fails.
 */
#include "backoffice/FirstRun.h"

#include <QRegularExpression>
#include <QStringList>

#include "foundation/AppConfig.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Log.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "masterdata/ChainRole.h"
#include "masterdata/Warehouses.h"
#include "users/PasswordChange.h"

namespace kelvo {
namespace {

// True only for a non-empty text of at most `longest` characters, all ASCII letters or digits:
// with longest 4, "01" passes, "A-1" fails on the hyphen and "12345" fails on length.
bool code(const QString& text, int longest) {
  static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z]+$"));
  return !text.isEmpty() && text.size() <= longest && re.match(text).hasMatch();
}

}  // namespace

// Names come in a fixed order, joined with "、"; noGoods is never named, and nothing lacking gives
// an empty text.
QString FirstRunNeeds::missing() const {
  QStringList parts;
  if (shopName) parts << QStringLiteral("店名");
  if (warehouse) parts << QStringLiteral("仓库");
  if (machine) parts << QStringLiteral("本机机器号");
  if (adminPassword) parts << QStringLiteral("管理员密码");
  return parts.join(QStringLiteral("、"));
}

FirstRunNeeds FirstRun::check() {
  FirstRunNeeds n;
  // Read from this machine's configuration, before the database is asked, so it is set even when
  // the reads below fail.
  n.machine = config_.backOfficeMachine().trimmed().isEmpty();
  try {
    Db& db = session_.db();
    n.shopName = SysPara(db).dm().value_or(QString()).trimmed().isEmpty();
    n.warehouse = db.scalar(QStringLiteral("SELECT count(*) FROM ckzl")).toLongLong() == 0;
    n.noGoods = db.scalar(QStringLiteral("SELECT count(*) FROM spzl")).toLongLong() == 0;
    const QString stored = passwords::storedLoginPassword(db, kAdmin);
    // Lacking only when a password is stored and still verifies against the initial one; an empty
    // stored value counts as not lacking.
    n.adminPassword = !stored.isEmpty() && password::verify(stored, config_.initialPassword());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    // All flags false, so any() is false and the first-run steps are skipped.
    return {};
  }
  return n;
}

bool FirstRun::mayRun() const {
  return session_.CurrentUserId.trimmed().compare(kAdmin, Qt::CaseInsensitive) == 0;
}

bool FirstRun::checkShopName(const FirstRunValues& v) {
  if (!v.shopName.trimmed().isEmpty()) return true;
  prompt_.inform(kShopNameEmpty);
  return false;
}

bool FirstRun::checkWarehouse(const FirstRunValues& v) {
  if (v.warehouseId.trimmed().isEmpty() || v.warehouseName.trimmed().isEmpty()) {
    prompt_.inform(kWarehouseEmpty);
    return false;
  }
  // The trimmed id is checked because save() stores it trimmed.
  if (!code(v.warehouseId.trimmed(), 10)) {
    prompt_.inform(kWarehouseIdBad);
    return false;
  }
  return true;
}

bool FirstRun::checkMachine(const FirstRunValues& v) {
  const QString machine = v.machine.trimmed();
  if (!code(machine, 4)) {
    prompt_.inform(kMachineBad);
    return false;
  }
  // Tills register their numbers; the back offices' are known to their machines only.
  try {
    if (session_.db()
            .scalar(QStringLiteral("SELECT count(*) FROM till WHERE machineno = :m"),
                    {{"m", machine}})
            .toLongLong() > 0) {
      prompt_.inform(kMachineTaken.arg(machine));
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool FirstRun::checkPassword(const FirstRunValues& v) {
  if (v.password.isEmpty()) {
    prompt_.inform(kPasswordEmpty);
    return false;
  }
  if (v.password == config_.initialPassword()) {
    prompt_.inform(kPasswordInitial.arg(config_.initialPassword()));
    return false;
  }
  // The checks run in this order and only the first failure is shown: empty, then the initial
  // password, then length (in QChar units), then the two entries differing.
  if (v.password.size() < 6) {
    prompt_.inform(kPasswordShort);
    return false;
  }
  if (v.password != v.password2) {
    prompt_.inform(kPasswordDiffer);
    return false;
  }
  return true;
}

FirstRun::Suggestions FirstRun::suggestions() {
  // The plain defaults, kept whole for a database that is not a chain shop.
  Suggestions out{QStringLiteral("01"), QStringLiteral("01"), false};
  try {
    Db& db = session_.db();
    const QString code = chain::shopCode(db);
    if (code.isEmpty()) return out;
    out.chainShop = true;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    // Only codes of 1 to 8 letters or digits get "01" appended, so the result stays within
    // checkWarehouse's limit of 10: "BJ" gives "BJ01".
    if (plain.match(code).hasMatch()) out.warehouseId = code + QStringLiteral("01");
    const auto row =
        db.first(QStringLiteral("SELECT parameter FROM syspara WHERE paraname = 'ChainShopNo'"));
    // A missing or non-numeric parameter gives 0, which keeps the machine suggestion "01".
    const int number = row ? row->value(0).toString().trimmed().toInt() : 0;
    // Four characters at most: two for the shop, two for the machine.
    if (number > 0 && number < 100)
      out.machine = QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) + QStringLiteral("01");
  } catch (const DbError&) {
    // Nothing known of a chain: the plain suggestions.
  }
  return out;
}

bool FirstRun::save(const FirstRunValues& v, const FirstRunNeeds& needs) {
  // Short-circuits: only the parts `needs` names are checked, and the first failing check's
  // message is the only one shown.
  if ((needs.shopName && !checkShopName(v)) || (needs.warehouse && !checkWarehouse(v)) ||
      (needs.machine && !checkMachine(v)) || (needs.adminPassword && !checkPassword(v)))
    return false;
  // Snapshots for undoing: the configuration text and the session's machine number as they were
  // before any change.
  const QString previousConfig = config_.ini().text();
  const QString previousMachine = session_.MachineNo;
  // The journal's records of this machine carry its new number.
  if (needs.machine) session_.MachineNo = v.machine.trimmed();
  Db& db = session_.db();
  try {
    Transaction tx(db);
    if (needs.shopName) {
      SetSysPara(db, QStringLiteral("dm"), v.shopName.trimmed(), QStringLiteral("店名"));
      audit::record(
          session_, db,
          {audit::action::SettingsChanged, QStringLiteral("dm"), {}, v.shopName.trimmed(), {}});
    }
    if (needs.warehouse)
      insertWarehouse(db, v.warehouseId.trimmed(), v.warehouseName.trimmed(),
                      {{"upsl", 0}, {"downsl", 0}, {"upje", 0}, {"downje", 0}});
    if (needs.adminPassword) {
      passwords::storeLoginPassword(db, kAdmin, v.password);
      audit::record(session_, db, {audit::action::PasswordChanged, kAdmin, {}, {}, {}});
    }
    if (needs.machine) {
      config_.ini().setValue(QStringLiteral("DataConfig"), QStringLiteral("machine"),
                             v.machine.trimmed());
      QString why;
      // Turning a failed file write into DbError sends it down the same path as a database
      // failure, so the transaction is never committed.
      if (!config_.save(&why)) throw DbError(why);
    }
    try {
      tx.commit();
    } catch (const DbError&) {
      // The file already holds the new machine number, so its old text is written back to disk;
      // the rethrow lets the outer catch restore the session and report.
      if (needs.machine) {
        config_.ini().setText(previousConfig);
        config_.save();
      }
      throw;
    }
  } catch (const DbError& e) {
    // Restores the configuration in memory only; the file on disk is written back only in the
    // commit-failure path above.
    config_.ini().setText(previousConfig);
    session_.MachineNo = previousMachine;
    qCWarning(logDb).noquote() << "first-run settings not saved:" << e.text();
    prompt_.inform(kSaveFailed.arg(e.text()));
    return false;
  }
  return true;
}

}  // namespace kelvo
