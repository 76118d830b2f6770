#pragma once
#include <QList>
#include <QString>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// A way the shop takes money. kind says which sale header amount its payments fill.
struct Tender {
  enum Kind { Cash = 0, Other = 1, CardBalance = 2 };
  QString code;
  QString name;
  int kind = Other;
  bool givechange = false;  // only cash may give change
  bool opendrawer = false;
  bool refund = false;   // a return may pay back with it
  bool counted = false;  // counted at handover
  int sortno = 0;
  bool active = true;
};

// Every tender by its order at the till (inactive ones too: old sales name them).
QList<Tender> loadTenders(Db& db);
// The tender of a code in the list; nullptr when there is none.
const Tender* findTender(const QList<Tender>& tenders, const QString& code);

// "收款方式": list, add, edit, deactivate. Tenders are never deleted: sales keep naming them.
class TenderLogic {
 public:
  static inline const QString kEmpty = QStringLiteral("编号或名称不能为空");
  static inline const QString kChangeOnlyCash = QStringLiteral("只有现金类收款方式可以找零");
  static inline const QString kBadKind = QStringLiteral("类型不正确");
  static inline const QString kExists = QStringLiteral("编号已存在");
  static inline const QString kAdded = QStringLiteral("新增收款方式成功");
  static inline const QString kChanged = QStringLiteral("修改收款方式成功");
  static inline const QString kConfirmDeactivate = QStringLiteral("确定要停用这个收款方式吗？");
  static inline const QString kLastCash = QStringLiteral("至少要保留一个可以找零的现金收款方式");

  TenderLogic(Db& db, Prompt& prompt) : db_(db), prompt_(prompt) {}

  RowSet list();  // code, name, kind, flags, by order
  static QString kindName(int kind);
  // False (message shown) leaves the dialog open.
  bool add(const Tender& t);
  bool edit(const Tender& t);
  bool deactivate(const QString& code);  // asks first

 private:
  QString refusal(const Tender& t, bool adding);
  Db& db_;
  Prompt& prompt_;
};

}  // namespace kelvo
