#pragma once
#include <QString>

#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Db;
class Dialect;

// "选择商品": the goods picker's search.
class GoodsPickerLogic {
 public:
  // Back office: name or pinyin containing the text; bundle goods only for kinds pfch
  // and tj. Front desk: name, pinyin, code or barcode containing the text, every goods.
  // Columns bm, tm, pm, dw, guige, jj, sj, vname; no order.
  static QString searchSql(const Dialect& dialect, const QString& billKind, bool frontDesk);
  // Every goods found.
  static RowSet search(Db& db, const QString& billKind, bool frontDesk, const QString& text);
  // The same into `rows`: the first firstRows goods by code at once, the others by code
  // on request (a search that matches half the catalogue shows at once).
  // `indexRows`: how many goods the text index may find for the search to take them from
  // it rather than read the goods in code order.
  static constexpr int kIndexRows = 15000;
  static void search(PagedRows& rows, Db& db, const QString& billKind, bool frontDesk, const QString& text,
                     int firstRows, int indexRows = kIndexRows);
  static PickedGoods goodsAt(const RowSet& rows, int row);
  // The purchase price column is hidden for label printing and at the front desk.
  static bool showsPurchasePrice(const QString& billKind, bool frontDesk);
};

}  // namespace kelvo
