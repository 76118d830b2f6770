#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "bills/BillType.h"
#include "bills/UnpostedBill.h"
#include "foundation/Db.h"
#include "foundation/Report.h"
#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Session;
class Prompt;

// One bill window's behaviour, shared by every bill type: numbering, header, lines,
// delete, browse, post, print data. The widgets only show its state and open the dialogs.
class BillLogic {
 public:
  enum class State { NoBill, Unposted, Posted };

  BillLogic(const BillType& type, Session& session, Prompt& prompt);

  const BillType& type() const { return type_; }
  const BillHeader& header() const { return header_; }
  State state() const;
  const RowSet& lines() const { return lines_; }
  int currentLine() const { return currentLine_; }  // row after the last reload, -1: none
  void setCurrentLine(int row) { currentLine_ = row; }
  QString lineCode(int row) const;                   // bm of a line, empty when none

  // The bill number for the type at this moment: date, machine number, time of day; when
  // the header table already holds it, the next free second.
  QString nextNumber() const;
  // Creation and posting time: the bill's date (login date or today) with the clock's time.
  QDateTime stamp() const;

  // "新增": a new unposted bill. "新增单失败" and no bill when it cannot be created.
  bool newBill();
  // The same with header values chosen before the bill exists, written with the new header
  // in one statement: the warehouse (ckid, ckname) and the kind's header extras.
  bool newBill(BillHeader preset);
  // The till's copy of the window (texts that differ there).
  void setAtTill(bool atTill) { atTill_ = atTill; }
  // Warehouse and partner pickers: the refusal before the picker opens, then the choice.
  // With a second warehouse, the same one on both sides is refused and clears that side.
  bool canChooseWarehouse();  // "请先新增单"
  bool setWarehouse(const PickedCode& ck);
  bool setSecondWarehouse(const PickedCode& ck);
  // Every header and line change is written only while the bill is unposted in the
  // database (bills/UnpostedBill.h); a bill posted meanwhile on another window or machine
  // refuses it with the kind's posted text and the bill is shown as the database holds it.
  bool canChoosePartner();    // "请先开单"
  bool setPartner(const PickedCode& partner);
  // Leaving the remark box.
  bool setRemark(const QString& text);
  // One of the kind's header extras (pddjdh, begindate, ...); false for any other column.
  bool setHeaderExtra(const QString& column, const QVariant& value);

  // Enter in the entry box: the line dialog's input for the goods whose code or barcode
  // is the entry, or nothing (refusals shown; unknown goods ignored silently). A duplicate
  // the kind edits gives the existing line's input (editingExisting() then true).
  std::optional<GoodsLineInput> prepareAdd(const QString& entry);
  // An empty entry opens the goods picker for this kind.
  bool entryOpensPicker(const QString& entry) const;
  bool editingExisting() const { return editing_; }
  // Values a kind's own line dialog entered (newsj, newhyj, ...), bound by the next line
  // statement of the line last prepared.
  void addLineValues(const QVariantMap& values) { pendingExtra_.insert(values); }
  // The dialog's OK for the input last prepared: insert, or update when editing.
  bool saveLine(const GoodsLine& line);
  // Line changes run only while the header is unposted in the database; otherwise the
  // header is re-read and the refusal shown. False when refused.
  bool addLine(const GoodsLine& line);
  // "修改": the dialog's input for the line, or nothing with the refusal shown.
  std::optional<GoodsLineInput> prepareEdit(int row);
  bool updateLine(const GoodsLine& line);
  // "删除一个" / "删除全部" after their guard and question.
  bool deleteLine(int row);
  bool deleteAllLines();
  // "删除": the bill and its lines.
  bool deleteBill();
  // "浏览": show the chosen bill.
  void load(const PickedBill& bill);
  // "生效".
  bool post();

  // "打印" (format: the kind's report index): the lines, the header with partner, user and
  // warehouse names, and memo_rmb; nothing (with the message) when there are no lines.
  std::optional<report::ReportData> printData();
  QString reportName(int format = 0) const;  // empty: the kind prints nothing
  // "打印全部": one goods row per label, each line's quantity rounded half to even.
  std::optional<RowSet> labelRows();

  void reloadLines();

  static inline const QString kEmptyPrint = QStringLiteral("数据集尚未打开或为空，不能打印");

 private:
  Db& db();
  void clearHeader();
  bool readHeader(const QString& dh);
  QString postingRefusal();
  void readPostingHeader(BillHeader& h);
  UnpostedBill unposted();
  bool refuseStale(const QString& refusal);  // always false
  void reloadFromDatabase();
  std::optional<Params> lineParams(const QString& sql, const GoodsLine& line);
  QDate dateFor(bool byLoginDate) const;

  const BillType& type_;
  Session& session_;
  Prompt& prompt_;
  BillHeader header_;
  RowSet lines_;
  int currentLine_ = -1;
  QVariantMap pendingExtra_;  // the look-up's values for the line being entered
  bool editing_ = false;
  bool atTill_ = false;
};

}  // namespace kelvo
