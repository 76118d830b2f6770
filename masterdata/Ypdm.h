#pragma once
// Extra barcodes per goods (TFormYPDM, TFormEditYPDM).
#include <QString>

#include "foundation/RowSet.h"

namespace kelvo {

class Session;
class Prompt;

namespace ypdmmsg {
inline const QString kNoSuchCode = QStringLiteral("此编码不存在");
inline const QString kIsMain = QStringLiteral("此条码已经被用作主条码");
inline const QString kIsExtra = QStringLiteral("此条码已经被用作辅助条码");
inline const QString kEmpty = QStringLiteral("辅助条码不能为空");
inline const QString kNoRow = QStringLiteral("数据集尚未打开或为空，不能修改");
inline const QString kAskDelete = QStringLiteral("你确定要删除这条记录吗？");
}  // namespace ypdmmsg

class YpdmList {
public:
  YpdmList(Session& session, Prompt& prompt);

  // "刷新": every extra barcode with its goods' main barcode, or the one equal to the
  // trimmed search text. Columns bmid, bm, fztm, tm.
  void refresh(const QString& search);
  const RowSet& rows() const { return rows_; }

  // The dialog's "确定" checks on the trimmed texts; false after the message.
  bool check(const QString& bm, const QString& fztm);
  // Check, then insert / change the row (database errors are shown, not thrown). The
  // database refuses a barcode taken meanwhile
  // by another machine; that refusal shows the same messages. The list is not reloaded.
  bool add(const QString& bm, const QString& fztm);
  bool edit(const QVariant& bmid, const QString& bm, const QString& fztm);
  // Asks first; deletes that row only.
  bool remove(const QVariant& bmid);

private:
  bool explainOrReport(const QString& bm, const QString& fztm, const QString& error);
  Session& session_;
  Prompt& prompt_;
  RowSet rows_;
};

}  // namespace kelvo
