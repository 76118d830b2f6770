#pragma once
#include <optional>

#include "bills/BillType.h"

namespace kelvo {

// "调拨管理": goods moved from one warehouse to another.
const BillType& warehouseTransfer();

class Session;
class Prompt;

// Posting effects (inside the posting transaction): the source loses the quantity, the
// destination gains it; missing rows are created at the line's cost; existing rows keep
// their cost price; values recomputed. No movement rows.
void postTransfer(Db& db, const BillHeader& bill);

// Why a bill cannot be copied ("单号为空，不能复制", "调拨单内容为空，不能复制"); empty: it can.
QString copyRefusal(Db& db, const QString& dh);
// "复制单据": a new unposted transfer with the same source and lines into `destination`,
// which must be a known warehouse other than the source. The new number, or nothing
// (message shown).
std::optional<QString> copyTransfer(Session& session, Prompt& prompt, const QString& dh, const QString& destination);

}  // namespace kelvo
