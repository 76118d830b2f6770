/*
 * Reads a user's permission flags from qx (back office) or qtqx (front desk), reaching them
 * through the user's purviewid, and answers per-function questions from them. Access wraps the
 * read so that it does not throw. It keeps the outcome in one of three states: the read failed,
 * the set has no flag row, or a row of flags was read. allows decides from that state. mayUseTill
 * is the till's gate after login and works on the front-desk flags directly.
 */
#include "users/Permissions.h"

#include <QSqlField>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/schema/Schema.h"

namespace kelvo {
namespace {

std::optional<Flags> readFlags(Db& db, const QString& sql, const QString& userId,
                               const QStringList& names) {
  // Only the first row is used. When no user matches, or the user's set has no flag row, the
  // result is nullopt.
  auto row = db.first(sql, {{"userid", userId}});
  if (!row) return std::nullopt;
  Flags f;
  // Each name from the schema list becomes a key, true when its column holds a nonzero value.
  for (const QString& n : names) f.insert(n, row->value(n).toInt() != 0);
  return f;
}

}  // namespace

std::optional<Flags> backOfficeFlagsOf(Db& db, const QString& userId) {
  return readFlags(
      db,
      QStringLiteral(
          "SELECT qx.* FROM qx LEFT OUTER JOIN purview ON qx.purviewid = purview.purviewid "
          "LEFT OUTER JOIN usertable ON usertable.purviewid = purview.purviewid "
          "WHERE usertable.userid = :userid"),
      userId, schema::backOfficeFlags());
}

std::optional<Flags> frontDeskFlagsOf(Db& db, const QString& userId) {
  return readFlags(
      db,
      QStringLiteral("SELECT qtqx.* FROM qtqx LEFT OUTER JOIN usertable ON qtqx.purviewid = "
                     "usertable.purviewid WHERE usertable.userid = :userid"),
      userId, schema::frontDeskFlags());
}

bool isAdministrativeFlag(const QString& flag) {
  static const QStringList admin{"ryzl", "stsz", "sjkbf", "upgrade", "cxfxq", "qtxtsz"};
  // Matching ignores case, so "RYZL" counts the same as "ryzl".
  return admin.contains(flag.toLower());
}

namespace {

void readAccess(std::optional<Flags> (*read)(Db&, const QString&), Db& db, const QString& userId,
                std::optional<Flags>* flags, QString* error, bool* ok) {
  try {
    *flags = read(db, userId);
    *ok = true;
  } catch (const DbError& e) {
    // This leaves flags empty and read_ false, which makes allows deny every non-empty flag.
    flags->reset();
    *error = e.text();
    *ok = false;
  }
}

}  // namespace

Access Access::backOffice(Db& db, const QString& userId) {
  Access a;
  readAccess(&backOfficeFlagsOf, db, userId, &a.flags_, &a.error_, &a.read_);
  return a;
}

Access Access::frontDesk(Db& db, const QString& userId) {
  Access a;
  readAccess(&frontDeskFlagsOf, db, userId, &a.flags_, &a.error_, &a.read_);
  return a;
}

// An empty flag is always allowed. After a failed read, every other flag is denied. With no flag
// row, "stsz" is denied but "kccx" is allowed. With a row, the lower-cased flag is looked up, and
// a name absent from the row counts as false.
bool Access::allows(const QString& flag) const {
  if (flag.isEmpty()) return true;
  if (!read_) return false;
  if (!flags_) return !isAdministrativeFlag(flag);
  return flags_->value(flag.toLower());
}

bool mayUseTill(const std::optional<Flags>& frontDesk, Prompt& prompt) {
  // With no front-desk row (nullopt) the user is let in. Only a row whose dlsy is false or absent
  // refuses.
  if (frontDesk && !frontDesk->value(QStringLiteral("dlsy"))) {
    prompt.inform(kTillRefused, kTillRefusedCaption);
    return false;
  }
  return true;
}

}  // namespace kelvo
