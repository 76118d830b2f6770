#pragma once
#include <QString>
#include <optional>

#include "foundation/Money.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Db;

// The three amounts of "增加商品": amount = quantity x price, or the price derived from a
// typed amount. The values here are the truth; the edits only show them.
class LineAmounts {
 public:
  Money sl;  // quantity
  Money jj;  // unit price, four decimals
  Money xj;  // amount

  // Leaving (or Enter in) the quantity or the price.
  void quantityOrPriceEntered() { xj = jj * sl; }
  // The amount typed: the price follows. With quantity 0 there is no price to derive and
  // the price stays as it was.
  void amountTyped(Money amount) {
    xj = amount;
    if (!sl.isZero()) jj = xj.dividedBy(sl);
  }
};

// Display forms of the dialog's edits (",0.00" and "￥,0.0000") and a lenient reader.
QString formatQuantity(Money m);
QString formatPrice(Money m);
std::optional<Money> parseAmountText(const QString& text);  // ignores "￥", "," and blanks

// "增加商品": the rule of the bill kind and the last-five history.
class AddGoodsLogic {
 public:
  enum class Verdict { Accepted, Refused, Ignored };  // Ignored: "确定" does nothing for the kind
  struct Check {
    Verdict verdict;
    QString message;
  };
  static Check checkQuantity(const QString& billKind, Money sl, bool frontDesk = false);

  // The current retail price of the goods, 0 when it is not found.
  static Money retailPrice(Db& db, const QString& bm);

  // Whether "更多" loads a history for the kind (and what its last column is titled).
  static bool hasHistory(const QString& billKind, bool frontDesk = false);
  static QString partnerTitle(const QString& billKind,
                              bool frontDesk = false);  // "供应商" / "客户"
  // Five latest posted receipt (jh, th) or shipment (pfch, pfth) lines of the goods:
  // bm, tm, pm, sl, jj, ctime, vname (clients' name as vname too). Newest first in the back
  // office, oldest of the five first at the front desk.
  static RowSet history(Db& db, const QString& billKind, const QString& bm, bool frontDesk = false);
};

}  // namespace kelvo
