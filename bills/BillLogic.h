#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "bills/BillType.h"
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
  // Warehouse and partner pickers: the refusal before the picker opens, then the choice.
  bool canChooseWarehouse();  // "请先新增单"
  void setWarehouse(const PickedCode& ck);
  bool canChoosePartner();    // "请先开单"
  void setPartner(const PickedCode& partner);
  // Leaving the remark box.
  void setRemark(const QString& text);

  // Enter in the entry box: the line dialog's input for the goods whose code or barcode
  // is the entry, or nothing (refusals shown; unknown goods ignored silently).
  std::optional<GoodsLineInput> prepareAdd(const QString& entry);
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

  // "打印": the lines, the header with partner, user and warehouse names, and memo_rmb;
  // nothing (with the message) when there are no lines.
  std::optional<report::ReportData> printData();
  // "打印全部": one goods row per label, each line's quantity rounded half to even.
  std::optional<RowSet> labelRows();

  void reloadLines();

  static inline const QString kEmptyPrint = QStringLiteral("数据集尚未打开或为空，不能打印");
  static inline const QString kPostFailed = QStringLiteral("单据生效失败，请重新生效");
  static inline const QString kAlreadyPosted = QStringLiteral("此单已生效，不能再次生效");

 private:
  Db& db();
  void clearHeader();
  bool readHeader(const QString& dh);
  bool whileUnposted(const std::function<void()>& statement, const QString& refusal);
  Params lineParams(const QString& sql, const GoodsLine& line) const;

  const BillType& type_;
  Session& session_;
  Prompt& prompt_;
  BillHeader header_;
  RowSet lines_;
  int currentLine_ = -1;
};

}  // namespace kelvo
