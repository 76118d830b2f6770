#pragma once
// A chain of shops on PostgreSQL logical replication: the head office publishes the master
// data down to every shop, each shop publishes its transactions up to the head office.
//
// Keys stay unique in the chain because the codes that make them are the chain's, not the
// shop's: machine numbers (part of every sale and bill number) and warehouse codes are used
// by one server only, members' numbers too, and each shop's line numbers (identity columns)
// lie in a range of their own (shop number × kIdentityRange). add-shop checks all of them
// and refuses a shop where one could meet a key already in the chain.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/Db.h"
#include "masterdata/ChainRole.h"

namespace kelvo::chain {

using Log = std::function<void(const QString&)>;

// Line numbers of shop n lie in [n × kIdentityRange, (n + 1) × kIdentityRange); the head
// office's own below the first shop's.
constexpr qint64 kIdentityRange = 1000000000000LL;

// Tables each shop owns and publishes up; the head office's (down) and the rule that a shop
// does not write them: masterdata/ChainRole.h.
const QStringList& upTables();

// "host=... port=... dbname=... user=... password=..." (values may be quoted 'like this').
ConnectionSettings parseConninfo(const QString& conninfo);
QString conninfo(const ConnectionSettings& s, bool withPassword);

// The WAL a shop's server keeps for an unreachable head office is capped
// (max_slot_wal_keep_size): past it the server removes WAL the head office has not read, and
// the head office's copy of the shop must be made anew (resync). A shop selling through a
// weekend's outage stays well inside this; a full disk would stop its tills. The head
// office's server keeps WAL for every shop's copy of the master data and is capped the same
// way (resyncDown makes a shop's copy anew).
inline const QString kDefaultWalCap = QStringLiteral("10GB");

// Marks the database as the chain's head office, caps the WAL its server keeps for the shops
// (capWal, `walCap` as there) and publishes the master data. Run again on a head office it
// only sets the cap. Throws DbError with the reason (not PostgreSQL, wal_level, role, schema
// version...).
void initHeadOffice(Db& headOffice, const Log& log, const QString& walCap = QString());

// Joins the shop's database to the chain: checks both servers, refuses a shop whose keys
// could meet the chain's, then publishes the shop's transactions, replaces its master data
// with the head office's and subscribes both ways. `shopAddress` is how the head office's
// server reaches the shop's (its settings, password included, go only into the subscription).
// `walCap` ("512MB", "20GB") sets the shop's server's cap; empty keeps a cap already set
// there and sets kDefaultWalCap where there is none. The head office's server gets the same
// cap unless it has a larger one.
void addShop(Db& shop, Db& headOffice, const QString& code, const ConnectionSettings& shopAddress,
             const ConnectionSettings& headOfficeAddress, const Log& log,
             const QString& walCap = QString());

// Sets max_slot_wal_keep_size on the server of `db` as addShop does; returns the cap in force.
// `headOffice`: the cap is shared by every shop's slot there, so a larger one already set stays.
QString capWal(Db& db, const QString& walCap, const Log& log, bool headOffice = false);

struct ShopStatus {
  QString code;
  bool upEnabled = false;    // the head office's subscription to the shop runs (enabled and
                             // its last attempt did not end in an error)
  bool connected = false;    // ...and is connected now
  QDateTime lastMessage;     // last message received from the shop
  qint64 lagBytes = -1;      // WAL of the shop not yet confirmed by the head office (-1 unknown)
  double lagSeconds = -1;    // time the head office's copy is behind (-1 unknown)
  qint64 walHeld = -1;       // WAL the shop keeps for the head office
  QString walStatus;         // the slot's wal_status ("reserved", "extended", "unreserved", "lost"),
                             // "missing" when the shop has no slot for the head office
  QString walCap;            // the shop's max_slot_wal_keep_size ("-1": no cap)
  qint64 walSafe = -1;       // WAL the shop may still write before the slot is past the cap
  qint64 downWalHeld = -1;   // WAL the head office keeps for the shop's copy of the master data
  QString downWalStatus;     // that slot's wal_status, "missing" when the head office has none
  QString downWalCap;        // the head office's max_slot_wal_keep_size ("-1": no cap)
  qint64 downWalSafe = -1;   // WAL the head office may still write before that slot is past the cap
  bool downEnabled = false;  // the shop's subscription to the head office runs
  QString lastError;         // the error that stopped a subscription, as the server logged it
  QString unreachable;       // why the shop's server could not be asked, empty when it was
};

// Every shop of the chain, read at the head office (and from each shop's server).
QList<ShopStatus> status(Db& headOffice);
QString statusText(const ShopStatus& s);
// A subscription stopped, a shop not asked, or the WAL kept for either direction past the cap
// or gone.
bool needsCare(const ShopStatus& s);
// A slot's wal_status (or "missing") that only a resync mends.
bool walNeedsResync(const QString& walStatus);
// A shop that needs care only because its server or the head office's cannot be reached now:
// it catches up by itself once the line is back.
bool onlyOutOfReach(const ShopStatus& s);

// Brings the head office's copy of a shop back: drops the shop's rows at the head office and
// subscribes again, copying them anew from the shop. The shop's address is the subscription's
// unless given (when the subscription is gone).
void resync(Db& headOffice, const QString& code, const ConnectionSettings* shopAddress,
            const Log& log);

// Brings a shop's copy of the master data back (after the head office's WAL for it was lost,
// or when it is in doubt): the shop's subscription and the head office's slot for it are made
// anew, and the shop's master data tables are replaced by the head office's rows as of the new
// slot's start, in the transaction that subscribes (the shop's tills read the old rows until
// it commits). The shop's own rows, its transactions, stay as they are. The head office's
// address as the shop reaches it is the old subscription's unless given (when that is gone);
// the shop's as for resync.
void resyncDown(Db& headOffice, const QString& code, const ConnectionSettings* shopAddress,
                const ConnectionSettings* headOfficeAddress, const Log& log);

}  // namespace kelvo::chain
