#pragma once
// "导入商品": goods from a spreadsheet (.xlsx or .csv). Every row is checked against the
// catalogue and the rest of the file before anything is written; the good rows are then
// written in one transaction, the refused ones listed with their row number and reason.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/SheetRead.h"

namespace kelvo {

class Session;
class Prompt;

enum class GoodsField {
  Code, Barcode, Name, Spec, Unit, Category, Vendor, PurchasePrice, RetailPrice, MemberPrice,
  WholesalePrice, ExtraBarcodes, UpperLimit, LowerLimit
};
inline constexpr int kGoodsFieldCount = 14;
QList<GoodsField> allGoodsFields();
// The field's title as the goods list shows it ("编码", "条码", ... "辅助条码").
QString goodsFieldTitle(GoodsField f);

namespace importmsg {
inline const QString kNoName = QStringLiteral("名称不能为空");
inline const QString kZeroPrice = QStringLiteral("售价不能为零");
inline const QString kNoCategory = QStringLiteral("类别不能为空");
inline const QString kNoVendor = QStringLiteral("供应商不能为空");
inline const QString kNoCategoryFound = QStringLiteral("类别不存在：%1");
inline const QString kNoVendorFound = QStringLiteral("供应商不存在：%1");
inline const QString kNotANumber = QStringLiteral("%1不是数字：%2");
inline const QString kNegative = QStringLiteral("%1不能为负数：%2");
inline const QString kCodeExists = QStringLiteral("编码已存在：%1");
inline const QString kBarcodeExists = QStringLiteral("条码已存在：%1");
inline const QString kBarcodeIsExtra = QStringLiteral("条码已经被用作辅助条码：%1");
inline const QString kBarcodeOfOther = QStringLiteral("条码已被其他商品使用：%1");
inline const QString kCodeTwice = QStringLiteral("编码与第%1行重复：%2");
inline const QString kBarcodeTwice = QStringLiteral("条码与第%1行重复：%2");
inline const QString kNoPurchasePrice = QStringLiteral("进价不能为空：请填写进价（没有进价无法核算成本）");
inline const QString kBarcodeScientific =
    QStringLiteral("条码是科学计数法，原来的数字已经丢失：%1（请把条码列设为文本格式，重新填写条码）");
inline const QString kBarcodeFraction = QStringLiteral("条码带有小数，不是原来的条码：%1（请把条码列设为文本格式）");
inline const QString kNeedNameAndPrice = QStringLiteral("必须对应“名称”和“售价”两列");
inline const QString kCodeNotNumber = QStringLiteral("最大的商品编码不是数字，无法生成新编码");
inline const QString kEmptyFile = QStringLiteral("文件中没有数据行");
inline const QString kUnknownKind = QStringLiteral("只能导入 .xlsx 或 .csv 文件");
}  // namespace importmsg

// A file's rows as read, each with its number in the file: rows[0] is the header row when
// the file has one.
struct ImportFile {
  QList<SheetRow> rows;
  QString encoding;  // CSV only: "UTF-8" or "GBK"
  QString name;      // the file's name, for the journal
};
// Reads an .xlsx (first sheet) or .csv by its extension; false with *error (naming the file
// and the reason) otherwise. Never throws.
bool readImportFile(const QString& path, ImportFile* file, QString* error);

// Which column of the file (zero-based) holds each field; -1 for none.
struct ColumnMap {
  QList<int> column = QList<int>(kGoodsFieldCount, -1);
  int& operator[](GoodsField f) { return column[int(f)]; }
  int operator[](GoodsField f) const { return column[int(f)]; }
  bool has(GoodsField f) const { return column[int(f)] >= 0; }
};
// Header names that match a field's title or a common other name (商品名称, 零售价, ...).
ColumnMap recogniseHeader(const SheetRow& header);
inline ColumnMap recogniseHeader(const QStringList& header) { return recogniseHeader(SheetRow(1, header)); }

struct ImportOptions {
  bool hasHeader = true;
  // A goods already in the catalogue (same code, or same barcode when the row has no code)
  // is changed in the chosen fields only; otherwise such a row is refused.
  bool updateExisting = false;
  QSet<GoodsField> updateFields;
  // A category or vendor the catalogue lacks is created under the file's text as code and name.
  bool createMissing = false;
};

struct RefusedRow {
  int row = 0;  // the row number in the file (1 = the first row)
  QString reason;
  SheetRow cells;
};

struct ImportResult {
  enum Outcome { Done, Cancelled, Failed } outcome = Done;
  int added = 0;
  int updated = 0;
  int categoriesAdded = 0;
  int vendorsAdded = 0;
  QList<RefusedRow> refused;
  QString error;  // Failed: why nothing was written
  bool databaseError = false;  // Failed because the database refused or broke off
};

// Told the rows done out of the total in each phase (checking, then writing); returns
// false to cancel.
using ImportProgress = std::function<bool(const QString& phase, int done, int total)>;

class GoodsImport {
public:
  GoodsImport(Session& session, Prompt& prompt);
  // Checks every row, then writes the good ones in one transaction; a cancel or a database
  // failure leaves the catalogue as it was. The result is also told to the person.
  ImportResult run(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                   const ImportProgress& progress = {});
  // Only the checks: what run() would refuse, nothing written.
  ImportResult check(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                     const ImportProgress& progress = {});

  // The refused rows under the file's header with a last column "原因", as .xlsx, or as
  // UTF-8 CSV when the name ends in ".csv"; the file imports again once fixed.
  static bool saveRefused(const QString& path, const SheetRow& header, const QList<RefusedRow>& refused,
                          QString* error = nullptr);
  // The summary shown after an import.
  static QString summary(const ImportResult& r);

private:
  struct Plan;
  ImportResult work(const ImportFile& file, const ColumnMap& map, const ImportOptions& options,
                    const ImportProgress& progress, bool write);
  bool apply(const Plan& plan, const ImportProgress& progress, ImportResult* result);

  Session& session_;
  Prompt& prompt_;
  QString fileName_;  // of the import under way
};

}  // namespace kelvo
