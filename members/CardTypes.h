#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;
class Prompt;

// What a card type does at the till (yhktype.type).
enum CardKind { kMemberPrice = 1, kDiscount = 2, kPointsCard = 3 };

// One row of yhktype as the editor holds it.
struct CardType {
  QString id;    // yhktypeid
  QString name;  // yhktypename
  int type = kMemberPrice;
  double zkl = 1.0;
  QString bz;
  bool jf = false;     // earns points
  bool jfzje = false;  // points may become stored value
  double qzjf = 0;     // points per conversion step
  double zhje = 0;     // yuan per conversion step

  // The editor's rule when a kind button is chosen: member price and points card fix the
  // rate at 1, a points card earns points.
  void applyKind(int kind);
  static CardType fromRow(const RowSet& rows, int row);
};

// The type chosen in the picker, as plain values.
struct CardTypeChoice {
  QString id;
  QString name;
};

// "优惠卡类别": the list, the editor's checks and the two statements.
class CardTypeLogic {
public:
  static inline const QString kCodeExists = QStringLiteral("此编号已存在，请改用其他编号");
  static inline const QString kCodeEmpty = QStringLiteral("编号不能为空");
  static inline const QString kNameEmpty = QStringLiteral("名称不能为空");
  static inline const QString kRateTooHigh = QStringLiteral("折扣率不能大于等于一");
  static inline const QString kConversionValues = QStringLiteral("积分转金额里的数值不能为负数");
  static inline const QString kNotOpen = QStringLiteral("数据集尚未打开，不能修改");
  static inline const QString kEdited = QStringLiteral("修改优惠卡类别资料成功");

  CardTypeLogic(Db& db, Prompt& prompt) : db_(db), prompt_(prompt) {}

  RowSet list();  // every type; a read error is shown and gives an unopened set
  // Leaving the code box of a new type: true (after the message) when the code is taken.
  bool codeTaken(const QString& code);
  // "确定" of the editor, in order; false after the message.
  bool check(const CardType& t);
  bool add(const CardType& t);   // insert; a database error is shown
  bool edit(const CardType& t);  // update by id, then "修改优惠卡类别资料成功"
  // "修改" needs an open list with rows.
  bool canEdit(const RowSet& rows);

  // The picker's rows: code and name.
  RowSet pickerRows();

private:
  Db& db_;
  Prompt& prompt_;
};

}  // namespace kelvo
