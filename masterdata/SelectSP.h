#pragma once
#include <QString>

#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Db;

// "选择商品": the goods picker's search.
class GoodsPickerLogic {
 public:
  // A search that matches half the catalogue must not fill the grid with it: the list is
  // cut at this many rows (in the table's order).
  static constexpr int kMaxRows = 500;

  // Back office: name or pinyin containing the text; bundle goods only for kinds pfch
  // and tj. Front desk: name, pinyin, code or barcode containing the text, every goods.
  // Columns bm, tm, pm, dw, guige, jj, sj, vname.
  static QString searchSql(const QString& billKind, bool frontDesk);
  static RowSet search(Db& db, const QString& billKind, bool frontDesk, const QString& text);
  static PickedGoods goodsAt(const RowSet& rows, int row);
  // The purchase price column is hidden for label printing and at the front desk.
  static bool showsPurchasePrice(const QString& billKind, bool frontDesk);
};

}  // namespace kelvo
