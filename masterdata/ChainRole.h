#pragma once
// What this database is in a chain of shops (backoffice/Chain.h builds the chain), and the
// rule every writer of the master data keeps: in a shop the master data is the head office's.
#include <QString>
#include <QStringList>

namespace kelvo {
class Db;
}

namespace kelvo::chain {

// Tables the head office owns and publishes down to every shop: the master data.
const QStringList& downTables();

// The parameters (syspara) that say what this database is in a chain.
extern const QString kRolePara;  // "ChainRole"
extern const QString kShopPara;  // "ChainShop"

// What this database is in a chain: "" alone, "head" the head office, "shop" a shop.
QString role(Db& db);
QString shopCode(Db& db);  // this shop's code, "" outside a chain shop

// In a chain shop the master data (downTables) is the head office's: every program writing it
// asks here first, and a shop's windows show it read-only.
extern const QString kKeptByHeadOffice;  // "由总部维护"
bool masterDataReadOnly(Db& db);
// Throws DbError(kKeptByHeadOffice) when this database is a chain shop.
void refuseMasterDataWrite(Db& db);

}  // namespace kelvo::chain
