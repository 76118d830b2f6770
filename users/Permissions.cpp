#include "users/Permissions.h"

#include <QSqlField>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/schema/Schema.h"

namespace kelvo {
namespace {

std::optional<Flags> readFlags(Db& db, const QString& sql, const QString& userId, const QStringList& names) {
  auto row = db.first(sql, {{"userid", userId}});
  if (!row) return std::nullopt;
  Flags f;
  for (const QString& n : names) f.insert(n, row->value(n).toInt() != 0);
  return f;
}

}  // namespace

std::optional<Flags> backOfficeFlagsOf(Db& db, const QString& userId) {
  return readFlags(db,
                   QStringLiteral("SELECT qx.* FROM qx LEFT OUTER JOIN purview ON qx.purviewid = purview.purviewid "
                                  "LEFT OUTER JOIN usertable ON usertable.purviewid = purview.purviewid "
                                  "WHERE usertable.userid = :userid"),
                   userId, schema::backOfficeFlags());
}

std::optional<Flags> frontDeskFlagsOf(Db& db, const QString& userId) {
  return readFlags(db,
                   QStringLiteral("SELECT qtqx.* FROM qtqx LEFT OUTER JOIN usertable ON qtqx.purviewid = "
                                  "usertable.purviewid WHERE usertable.userid = :userid"),
                   userId, schema::frontDeskFlags());
}

bool mayUseTill(const std::optional<Flags>& frontDesk, Prompt& prompt) {
  if (frontDesk && !frontDesk->value(QStringLiteral("dlsy"))) {
    prompt.inform(kTillRefused, kTillRefusedCaption);
    return false;
  }
  return true;
}

}  // namespace kelvo
