#include "users/Login.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/PasswordHash.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"

namespace kelvo {

LoginLogic::Result LoginLogic::login(const QString& userId, const QString& password, const QDate& workDate) {
  if (userId.isEmpty()) return Result::Ignored;
  Db& db = session_.db();
  try {
    auto q = db.exec(QStringLiteral("SELECT userid, username, pwd FROM usertable WHERE userid = :userid"),
                     {{"userid", userId}});
    QString id, name, stored;
    int rows = 0;
    while (q.next()) {
      ++rows;
      id = q.value(0).toString();
      name = q.value(1).toString();
      stored = q.value(2).toString();
    }
    if (rows == 0 && session_.WorkMode == Session::kOffline &&
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM usertable")).toInt() == 0) {
      prompt_.inform(kNoLocalUsers);
      return Result::Rejected;
    }
    if (rows != 1 || !password::verify(stored, password)) {
      // The identifier as typed; never what was typed as the password.
      audit::record(session_, db, {audit::action::LoginFailed, userId});
      prompt_.inform(kWrongUserOrPassword);
      return Result::Rejected;
    }
    if (password::needsRehash(stored)) {
      const QString fresh = password::hash(password);
      // A failed upgrade of the stored form must not stop the cashier from working.
      if (!fresh.isEmpty()) {
        try {
          db.exec(QStringLiteral("UPDATE usertable SET pwd = :pwd WHERE userid = :userid AND pwd = :old"),
                  {{"pwd", fresh}, {"userid", id}, {"old", stored}});
        } catch (const DbError&) {
        }
      }
    }
    // Recorded as the user now logging in; a login that cannot be recorded is refused.
    audit::Writer who = audit::writerOf(session_, db);
    who.userId = id;
    who.userName = name;
    audit::record(db, who, {audit::action::Login, id});
    session_.CurrentUserId = id;
    session_.CurrentUserName = name;
    session_.LoginDate = workDate;
    return Result::Accepted;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return Result::Rejected;
  }
}

}  // namespace kelvo
