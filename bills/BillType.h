#pragma once
// What a bill type declares to join the shared bill windows: its tables, kind code,
// partner, numbering, line statements, texts, checks and posting sequence. The window
// logic (bills/BillLogic.h) does the rest the same way for every type.
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/BillLines.h"

namespace kelvo {

class Db;

enum class BillPartner { None, Vendor, Client };

// The header as the window shows it; the posted check box is `posted`.
struct BillHeader {
  QString dh;
  QString ckid;
  QString ckname;
  QString partnerId;    // vid or cid
  QString partnerName;  // vname or cname
  QString createId;
  QString createName;
  QString inureId;
  QString inureName;
  QString bz;
  bool posted = false;
};

struct BillType {
  QString kind;         // the kind code the shared dialogs are opened with ("jh")
  QString caption;      // window caption ("采购进货")
  QString headerTable;  // "cgjhzd"
  QString lineTable;    // "cgjhdetail"
  QString identify;     // value of identify where types share the header table; empty: none
  BillPartner partner = BillPartner::None;
  bool numberedByLoginDate = true;  // else by today's date
  BillLineKind lineKind = BillLineKind::PurchaseReceipt;
  QString reportName;   // print template ("CGJH")
  QString totalColumn;  // header column printed in capital numerals; empty: none
  QStringList zeroColumns;  // header columns written 0 at creation besides inure

  // Line statements; they may use :dh :bm :jj :sl :sj :xj :ckid (update: without :dh's
  // line insert order, keyed by bm and dh).
  QString lineInsert;
  QString lineUpdate;

  // Texts of the type.
  QString deleteQuestion;  // "你确定要删除这张进货单吗？"
  QString emptyMessage;    // "进货单内容为空，不能生效"
  QString postQuestion;    // "确定要生效这张进货单吗？"
  QString moreHint;        // hint of the line dialog's "更多"

  // Goods the entry box may not put on this bill: bundle goods, stopped goods.
  bool refusesBundles = true;
  bool refusesStopped = true;

  // The type's header checks before posting, in order: the first message, or empty.
  std::function<QString(const BillHeader&)> headerCheck;
  // The type's effects of posting, run inside the posting transaction after the header
  // is marked posted. Throws DbError on failure.
  std::function<void(Db&, const BillHeader&)> post;

  QString partnerColumn() const {
    return partner == BillPartner::Vendor ? QStringLiteral("vid")
           : partner == BillPartner::Client ? QStringLiteral("cid")
                                            : QString();
  }
};

}  // namespace kelvo
