#pragma once
// The registered bill kinds.
//
// Adding a bill kind: write its declaration in bills/ (a function returning a static
// `BillType`, see bills/BillType.h and bills/PurchaseReturn.cpp for a complete one): tables,
// identify, kind code, partner and warehouse model, numbering, line query and grid columns,
// line statements with the values they bind (`lineValues` for more than dh bm jj sl sj xj
// ckid), entry box and line dialog options, quantity rule, texts, the ordered posting
// checks, the posting effects (`post`, run inside the posting transaction after the
// database guard marked the header posted), report names and the browser's header query.
// Then add one line to kKinds in bills/BillRegistry.cpp. Its window is a TFormBill built
// from the declaration (bills/ui/TFormBill.h); the line dialog, goods picker and bill
// browser find the kind by its code here.
#include <QList>
#include <QString>

#include "bills/BillType.h"

namespace kelvo {

const QList<const BillType*>& billTypes();
// The kind of a dialog's kind code ("jh", "th", "pfch", ...); nullptr when none.
const BillType* billType(const QString& kind);
// The kind the bill browser is opened with ("dabao" for bundles).
const BillType* billTypeForBrowse(const QString& browseKind);
// The lines of bill dh as the kind's grid shows them.
RowSet billLines(Db& db, const BillType& type, const QString& dh);

}  // namespace kelvo
