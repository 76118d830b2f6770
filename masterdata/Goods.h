#pragma once
// The goods catalogue (TFormSPZL) and its goods dialog (TFormEditSPZL): search, colours,
// adding with a generated code, editing, and the checks made while typing.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

#include "foundation/Db.h"
#include "foundation/KeyedList.h"
#include "foundation/RowSet.h"
#include "foundation/SearchBar.h"

namespace kelvo {

class Session;
class Prompt;
class Dialect;

// The search bar: condition "所有" "编码" "条码" "名称" "供应商编号" "类别编号", an operator
// from searchOperators() and the content as typed (the user types like's wildcards).
struct GoodsQuery {
  QString condition = QStringLiteral("所有");
  QString op = QStringLiteral("=");
  QString content;
  bool includeStopped = true;
};

const QStringList& goodsConditions();

struct Statement {
  QString sql;
  Params params;
};

// Row background of the list; later rules win: special price red, stopped dark, special
// price on promotion yellow.
enum class GoodsColour { Plain, Special, Stopped, Promotion };
GoodsColour goodsColour(bool tj, bool stoped, bool cx);

// The list window's data: empty until the first find.
class GoodsList {
public:
  GoodsList(Session& session, Prompt& prompt);
  // Runs the search; a condition or operator outside the lists leaves the rows unchanged.
  // With firstRows >= 0 only the first rows by code are read now; the others follow by
  // code through fetchMore(), a batch per call, so a long list shows at once and the window
  // stays usable while it is read. Nothing reads the whole table before the first rows.
  bool find(const GoodsQuery& query, int firstRows = -1);
  bool hasMore() const { return pages_.hasMore(); }
  // Reads up to maxRows further rows (all that are left when negative) and returns them.
  QList<QVariantList> fetchMore(int maxRows = -1) { return counted(pages_.fetchMore(maxRows)); }
  // The same for a window whose grid keeps the rows: handed over, not kept here as well.
  QList<QVariantList> takeMore(int maxRows = -1) { return counted(pages_.takeMore(maxRows)); }
  // The number of goods found once every row is read; -1 while rows are still to come.
  int totalRows() const { return hasMore() ? -1 : read_; }
  // After an add: the newest goods alone.
  void showNewest();
  const RowSet& rows() const { return pages_.rows(); }
  GoodsColour colourOf(int row) const { return colourOf(rows(), row); }
  static GoodsColour colourOf(const RowSet& rows, int row);
  static GoodsColour colourOf(const QVariant& tj, const QVariant& stoped, const QVariant& cx);

  // The window's list, read on demand: the goods the search finds in code order, only the
  // rows around what is shown held (shown()); its count from one statement. A condition or
  // operator outside the lists leaves it unchanged (false). Throws DbError.
  bool open(const GoodsQuery& query);
  // After an add: the newest goods alone.
  void openNewest();
  KeyedList& shown() { return shown_; }
  // Before "修改&M": "数据集还没打开，不能修改" / "没有选中任何记录，不能修改".
  bool canEdit(int row) const { return canEdit(rows(), row); }
  // The same for the rows a grid shows (all of them, where the grid took them over).
  bool canEdit(const RowSet& shown, int row) const;
  // The same for the list read on demand.
  bool canEditShown(int row) const;
  void close() {
    pages_.close();
    shown_.close();
  }

private:
  QList<QVariantList> counted(QList<QVariantList> rows) {
    read_ += rows.size();
    return rows;
  }

  Session& session_;
  Prompt& prompt_;
  PagedRows pages_;
  int read_ = 0;  // rows read since the search, the first ones included
  KeyedList shown_;
};

// What the goods dialog shows and saves.
struct GoodsForm {
  QString bm;  // empty when adding
  QString tm, pm, py, dw, guige;
  double jj = 0, sj = 0, hyj = 0, pfj = 0;
  QString lbid, lbname, vid, vname;
  bool tj = false, stoped = false, nokc = false, sz = false;
  int sztype = 1;  // 0 计件, 1 计量
  double sx = 100, xx = 10;
  QString CG;
  bool db = false;  // a bundle (read, never written here)
};

// The texts of the dialog's refusals.
namespace goodsmsg {
inline const QString kZeroPrice = QStringLiteral("售价不能为零");
inline const QString kNoName = QStringLiteral("名称不能为空");
inline const QString kNoVendorOrCategory = QStringLiteral("供应商或类别不能为空");
inline const QString kAdded = QStringLiteral("增加商品资料成功");
inline const QString kChanged = QStringLiteral("修改商品资料成功");
inline const QString kChangeFailed = QStringLiteral("修改失败，请重新操作");
inline const QString kBarcodeUsed = QStringLiteral("此条码已经使用");
inline const QString kBarcodeIsExtra = QStringLiteral("此条码已经被用作辅助条码");
inline const QString kHasStock = QStringLiteral("此商品现在还有库存，不能改为不计库存商品");
inline const QString kGenerated = QStringLiteral("系统自动生成");
inline const QString kCheckDigit = QStringLiteral(
    "条码%1的最后一位（校验位）不对，按EAN-13应为%2。请核对是否输错；店内自编的条码可以照常保存。");
}  // namespace goodsmsg

// The first free goods code: the greatest code read as a number plus one, 100000 for an
// empty catalogue. Throws DbError when the greatest code is not a number.
QString nextGoodsCode(Db& db);
// Inserts a goods under a fresh code: `insert` gets the code and runs inside its own
// transaction; a clash with a code another machine took meanwhile is retried with the
// next code. Returns the code used; throws the last DbError otherwise.
QString insertWithNewGoodsCode(Db& db, const std::function<void(const QString& bm)>& insert,
                               const std::function<void(const QString& bm)>& beforeInsert = {});

// Which use a barcode already has: none, a goods' main barcode (with that goods), or an
// extra barcode.
struct BarcodeUse {
  enum Kind { Free, Main, Extra } kind = Free;
  QString bm;
};
// exceptBm: a goods whose own main barcode does not count (editing it).
BarcodeUse barcodeUse(Db& db, const QString& barcode, const QString& exceptBm = {});

// Margin text of edt_MLL: "100%" for purchase price 0, "0%" for retail price 0, else the
// first five characters of (sj - jj) / sj * 100 followed by "%".
QString marginText(double jj, double sj);
// Shortest decimal text of a price (12.5, 3, 0.35), as the scale files and margin use it.
QString shortNumber(double v);
// Add mode stores the name with a-z in upper case; other characters unchanged.
QString upperLatin(const QString& name);

// TFormEditSPZL's logic.
class GoodsEditor {
public:
  enum class Mode { Add, Edit };
  GoodsEditor(Session& session, Prompt& prompt, Mode mode);
  Mode mode() const { return mode_; }

  // Edit mode: the goods row with its category and vendor names; nullopt when gone.
  std::optional<GoodsForm> load(const QString& bm);
  // Leaving edt_tm: false (after the message) when the trimmed barcode is used.
  bool checkBarcode(const QString& barcode, const QString& bm = {});
  // Leaving edt_tm with a free barcode: thirteen digits whose last is not the EAN-13 check
  // digit get a warning (a typing slip, most likely); saving stays allowed, as shop-made
  // codes need not follow the rule. True when it warned.
  bool warnCheckDigit(const QString& barcode);
  // Ticking chk_nokc: false (after the message) while the goods has stock.
  bool checkNotInStock(const QString& bm);
  QString pinyinOf(const QString& name) const;
  QString vendorName(const QString& vid);
  QString categoryName(const QString& lbid);
  // The goods' picture file (PicturePath + "/" + bm + ".jpg").
  QString picturePath(const QString& bm) const;

  // "确定": the checks of the mode, then insert or update. Returns the goods code saved,
  // nullopt when refused or failed (the person has been told).
  std::optional<QString> save(const GoodsForm& form);

  // Test seam: runs after the new code is chosen and before it is inserted.
  std::function<void(const QString& bm)> beforeInsert;

private:
  std::optional<QString> add(const GoodsForm& form);
  std::optional<QString> update(const GoodsForm& form);
  // After a failed save: the barcode message when the barcode is the reason.
  bool explainBarcodeClash(const QString& barcode, const QString& bm);

  Session& session_;
  Prompt& prompt_;
  Mode mode_;
};

}  // namespace kelvo
