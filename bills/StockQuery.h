#pragma once
// The stock windows' queries: the stock report (back office and front desk), the
// per-warehouse breakdown, the stock alarm and the start-up stock reminder.
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/Db.h"
#include "foundation/KeyedList.h"
#include "foundation/RowSet.h"

namespace kelvo {

class Prompt;
class Dialect;

// The back office's full report and the till's reduced copy differ in their condition and
// operator lists, their columns and the goods they leave out.
enum class StockDesk { BackOffice, FrontDesk };

// Condition captions by index; index 0 is "所有".
const QStringList& stockConditions(StockDesk desk);
// Operators offered: the back office "=", "<>", ">", "<", ">=", "<=", "like"; the till
// "=", "like", ">", "<", "<>".
const QStringList& stockOperators(StockDesk desk);

// The search bar of "查找".
struct StockFind {
  QString ckid;       // warehouse box; empty: all warehouses summed per goods
  int condition = 0;  // index into stockConditions()
  QString op = QStringLiteral("=");
  QString content;    // as typed; "like" keeps the person's own wildcards
  // At a chain's head office: the rows carry their shop (summed per shop over all
  // warehouses), and `shop` (a shop's code, chain::kHeadOfficeRows; empty: all) selects.
  bool byShop = false;
  QString shop;
};

struct StockStatement {
  QString sql;
  Params params;
};

// The search bar's refusals (foundation/SearchBar.h) for this window's "数量".
namespace stockmsg {
inline const QString kNoOperator = QStringLiteral("请选择比较符");
inline const QString kQuantityNotNumber = QStringLiteral("数量必须是数字");
inline const QString kQuantityLike = QStringLiteral("数量不能用like查找");
}  // namespace stockmsg

// A page of the report: the goods codes after `after` up to and including `upto` (a null
// bound is open), in code order.
struct StockRange {
  QVariant after;
  QVariant upto;
  bool paged() const { return !after.isNull() || !upto.isNull(); }
};

// The statement of "查找". Names and operators come from the fixed lists; the warehouse and
// the content are bound; "like" ignores case. nullopt with the reason in *refusal when the search cannot run (an
// unknown condition or operator, a quantity that is not a number or compared with "like").
std::optional<StockStatement> stockFindStatement(const Dialect& dialect, StockDesk desk, const StockFind& find,
                                                 QString* refusal = nullptr,
                                                 const StockRange& range = {});

// The report read on demand by key: the rows of stockFindStatement (the same columns), keyed
// by goods code (over all warehouses: code, shop at the head office, cost price), with a
// count and sums of kcsl and xj that do not group the stock. nullopt with the reason as above.
std::optional<ListSource> stockListSource(const Dialect& dialect, StockDesk desk, const StockFind& find,
                                          QString* refusal = nullptr);

// TFormStock's data (qry_FindStock).
class StockReport {
public:
  StockReport(Db& db, Prompt& prompt, StockDesk desk = StockDesk::BackOffice)
      : db_(db), prompt_(prompt), desk_(desk) {}
  StockDesk desk() const { return desk_; }
  // Runs the search. A refusal or a database error is shown through the database error
  // box and leaves the rows as they were; false then. With firstRows >= 0 only the stock of
  // that many goods codes is read at first and the rest page by page with fetchMore.
  bool find(const StockFind& find, int firstRows = -1);
  const RowSet& rows() const { return pages_.rows(); }
  bool hasMore() const { return pages_.hasMore(); }
  // The rows of up to maxGoods further goods codes (all that are left when negative).
  QList<QVariantList> fetchMore(int maxGoods) { return pages_.fetchMore(maxGoods); }
  void close() {
    pages_.close();
    shown_.close();
  }

  // The report on demand (the windows): only the rows around what is shown are held. The
  // first rows come at once; the count and the sums of kcsl and xj wait for totals() when
  // there are more rows than a block. A refusal or a database error is shown as by find();
  // false then.
  bool open(const StockFind& find);
  KeyedList& shown() { return shown_; }
  bool totals();

private:
  Db& db_;
  Prompt& prompt_;
  StockDesk desk_;
  PagedRows pages_;
  KeyedList shown_;
};

// At a chain's head office the stock windows below show each row's shop ("shop") when
// `byShop`, and `shop` (a shop's code, chain::kHeadOfficeRows; empty: all) selects one.
struct StockShops {
  bool byShop = false;
  QString shop;
};

// "详细库存": the goods' stock rows with their warehouse names (ckid, ckname, kcsl).
RowSet stockDetail(Db& db, const QString& bm, const StockShops& shops = {});

// "刷新" of the stock alarm: stock above the goods' upper limit (sx) or below their lower
// limit (xx), in one warehouse or summed over all when ckid is empty (at the head office
// summed per shop).
enum class StockLimit { Upper, Lower };
StockStatement stockAlarmStatement(const QString& ckid, StockLimit limit, const StockShops& shops = {});
RowSet stockAlarm(Db& db, const QString& ckid, StockLimit limit, const StockShops& shops = {});

// The stock reminder's routine: one row per warehouse of ckzl with its limits, the stock
// quantity (sum of kcsl) and the stock value at cost (sum of the stored subtotals xj);
// columns ckid, ckname, upsl, downsl, kcsl, upje, downje, kcje.
RowSet kctx(Db& db, const StockShops& shops = {});
// Whether the reminder shows at start: syspara kctx reads as true.
bool stockReminderWanted(Db& db);

}  // namespace kelvo
