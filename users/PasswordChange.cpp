/*
 * Checks and stores password changes. ChangePasswordLogic validates what the window collects, and
 * the two flows in passwords open that window through a caller-supplied dialog function and then
 * write the new value. The logic object gets the stored value through a callback, so each flow
 * decides when the database is read. An empty optional from the dialog ends a flow with false.
 * Otherwise the hash, the write and the audit record happen inside one transaction, and any
 * DbError in a flow is shown through the Prompt and becomes false.
 */
#include "users/PasswordChange.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"

namespace kelvo {

bool ChangePasswordLogic::accept(const QString& oldPassword, const QString& newPassword,
                                 const QString& newPassword2) {
  // expected_ runs on each press of OK. The till variant therefore reads the database again every
  // time, while the back-office variant returns the value it captured before the window opened.
  const QString stored = expected_();
  // Login passwords and the return password are verified by different PasswordHash routines,
  // chosen only by kind_.
  const bool oldOk = kind_ == Kind::LoginPassword ? password::verify(stored, oldPassword)
                                                  : password::verifyReturnPassword(stored, oldPassword);
  if (!oldOk) {
    prompt_.inform(kOldWrong);
    return false;
  }
  // This is reached only after the old password passes, so a wrong old password shows kOldWrong
  // even when the two new entries also differ.
  if (newPassword != newPassword2) {
    prompt_.inform(kNewDiffer);
    return false;
  }
  return true;
}

namespace passwords {

QString storedLoginPassword(Db& db, const QString& userId) {
  auto row = db.first(QStringLiteral("SELECT pwd FROM usertable WHERE userid = :userid"), {{"userid", userId}});
  // When no row matches, for example because the user was deleted after logging in, this returns
  // an empty string.
  return row ? row->value(0).toString() : QString();
}

void storeLoginPassword(Db& db, const QString& userId, const QString& plain) {
  const QString h = password::hash(plain);
  // An empty hash is raised as DbError. Callers' DbError handlers then report it, and inside a
  // transaction commit is never reached.
  if (h.isEmpty()) throw DbError(QStringLiteral("password hashing failed"));
  db.exec(QStringLiteral("UPDATE usertable SET pwd = :pwd WHERE userid = :userid"), {{"pwd", h}, {"userid", userId}});
}

bool changeOwnPassword(Session& session, Prompt& prompt, const PasswordDialog& dialog, bool tillWindow) {
  try {
    Db& db = session.db();
    const QString userId = session.CurrentUserId;
    // The back office reads the stored value before the window opens, the till when OK is pressed.
    QString early;
    // Read up front for the back office, so a change made elsewhere while the window is open is
    // not seen.
    if (!tillWindow) early = storedLoginPassword(db, userId);
    ChangePasswordLogic logic(prompt, ChangePasswordLogic::Kind::LoginPassword, [&]() {
      // db and userId are captured by reference, which holds because logic lives only within this
      // scope.
      return tillWindow ? storedLoginPassword(db, userId) : early;
    });
    const auto fresh = dialog(tillWindow ? kTillCaption : kLoginCaption, logic);
    if (!fresh) return false;
    // The write and its audit entry belong to one transaction. If either throws, tx.commit is not
    // reached.
    Transaction tx(db);
    storeLoginPassword(db, userId, *fresh);
    audit::record(session, db, {audit::action::PasswordChanged, userId});
    tx.commit();
    prompt.inform(kLoginChanged);
    return true;
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
}

bool changeReturnPassword(Session& session, Prompt& prompt, const PasswordDialog& dialog,
                          const QString& defaultPassword) {
  try {
    Db& db = session.db();
    // While SysPara holds no TuiHuoPwd value, the old password is checked against defaultPassword.
    const QString expected = SysPara(db).tuiHuoPwd().value_or(defaultPassword);
    ChangePasswordLogic logic(prompt, ChangePasswordLogic::Kind::ReturnPassword, [&]() { return expected; });
    const auto fresh = dialog(kReturnCaption, logic);
    if (!fresh) return false;
    // Hashed before the transaction opens, so a hashing failure starts no transaction.
    const QString h = password::hash(*fresh);
    if (h.isEmpty()) throw DbError(QStringLiteral("password hashing failed"));
    Transaction tx(db);
    SetSysPara(db, QStringLiteral("TuiHuoPWD"), h, kReturnRemark);
    audit::record(session, db, {audit::action::PasswordChanged, kReturnRemark});
    tx.commit();
    prompt.inform(kReturnChanged);
    return true;
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return false;
  }
}

}  // namespace passwords
}  // namespace kelvo
