/*
 * Reads this database's chain role and shop code from syspara, trimming the stored text, and
 * enforces that a chain shop does not write master data: refuseMasterDataWrite throws before a
 * writer runs.
 */
#include "masterdata/ChainRole.h"

#include "foundation/Db.h"
#include "foundation/SysPara.h"

namespace kelvo::chain {

const QString kRolePara = QStringLiteral("ChainRole");
const QString kShopPara = QStringLiteral("ChainShop");

const QStringList& downTables() {
  static const QStringList t{"spzl",    "ypdm",   "tm_registry", "lbzl",   "vendor", "client",
                             "yhktype", "sjtzzd", "sjtzdetail",  "cxtjzd", "tender"};
  return t;
}

QString role(Db& db) {
  return SysPara(db).raw(kRolePara).value_or(QString()).trimmed();
}

QString shopCode(Db& db) {
  // The shop code is read only when the role is "shop"; otherwise the result is empty, even if a
  // code is stored.
  return role(db) == u"shop" ? SysPara(db).raw(kShopPara).value_or(QString()).trimmed() : QString();
}

const QString kKeptByHeadOffice = QStringLiteral("由总部维护");

bool masterDataReadOnly(Db& db) {
  return role(db) == u"shop";
}

void refuseMasterDataWrite(Db& db) {
  if (masterDataReadOnly(db)) throw DbError(kKeptByHeadOffice);
}

}  // namespace kelvo::chain
