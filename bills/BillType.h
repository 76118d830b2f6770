#pragma once
// The declaration of one bill kind: everything the shared bill code (bills/BillLogic.h, the
// bill window, the line dialog, the bill browser, the line lists and the printout) needs to
// know about it. One declaration per kind lives in bills/, registered in
// bills/BillRegistry.cpp. How to add a kind: see bills/BillRegistry.h.
//
// Table and column names here are the program's own constants: they are joined into SQL
// text, values never are.
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "foundation/BillLines.h"
#include "foundation/Db.h"
#include "bills/BillBrowser.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Db;

enum class BillPartner { None, Vendor, Client };

// The header as the window shows it; the posted check box is `posted`.
struct BillHeader {
  QString dh;
  QString ckid;          // the bill's warehouse (transfer: the source)
  QString ckname;
  QString secondCkid;    // a second warehouse as partner (transfer: the destination)
  QString secondCkname;
  QString partnerId;     // vid or cid
  QString partnerName;   // vname or cname
  QString createId;
  QString createName;
  QString inureId;
  QString inureName;
  QString bz;
  QVariantMap extras;    // the kind's header extras (pddjdh, begindate, enddate, running)
  bool posted = false;
};

// Where the kind keeps its warehouses.
struct BillWarehouses {
  QString column = QStringLiteral("ckid");  // header column of the warehouse; empty: none
  bool onLines = true;                       // the lines carry ckid too (moved with the header)
  QString second;                            // header column of a second warehouse ("djckid")
  QString sameRefusal;                       // both sides equal: "进出仓库不可一样"
  QString chooseFirst;                       // entry refused without a warehouse ("请先选择盘点仓库")
};

// One posting check, in the kind's order; the first that refuses stops with its text.
struct BillCheck {
  enum class What { Posted, NoBill, Warehouse, SecondWarehouse, Partner, Lines, Custom };
  What what;
  QString text;
  std::function<bool(Db&, const BillHeader&)> refuses;  // Custom only
};

// The entry box ("请输入").
struct BillEntry {
  enum class Empty { Nothing, OpenPicker };
  // Refuse: the duplicate texts and stop. EditExisting: the texts, then the existing line
  // opens in the line dialog. RefuseThenLocate: the texts, then the grid stands on it.
  enum class Duplicate { Refuse, EditExisting, RefuseThenLocate };
  Empty empty = Empty::Nothing;
  Duplicate duplicate = Duplicate::Refuse;
  QStringList duplicateTexts{QStringLiteral("此商品已存在，不允许在同一张单中出现重复的商品")};
  // The goods look-up with :bm and :tm (both the entry), first row used; empty: the goods
  // by code, else by barcode.
  QString lookup;
  QString bundleRefusal = QStringLiteral("打包商品不能操作");  // empty: bundles accepted
  QString stoppedRefusal = QStringLiteral("此商品已停用");     // empty: stopped goods accepted
  // An unknown goods: this text followed by the entry (alone at the till); empty: ignored.
  QString notFound;
  // After the dialog's input is filled from the looked-up row (bm tm pm dw guige jj sj).
  std::function<void(Db&, const BillHeader&, const QSqlRecord& goods, GoodsLineInput&)> fill;
  // The kind refusing any new or changed line of the bill, with the text shown (empty:
  // accepted): asked at the entry and again before a line is saved.
  std::function<QString(Db&, const BillHeader&)> refusal;
};

// The values a line statement may bind: dh bm jj sl sj xj ckid, the look-up's extras, and
// what the kind's builder adds (pcsl FactSL cbj hyj pfj newsj ...). Only the names the
// statement uses are bound.
using LineValues = QVariantMap;
// The kind's builder / pre-insert step: may add values, or refuse with a text.
using LineBuilder = std::function<QString(Db&, const BillHeader&, const GoodsLine&, LineValues&)>;

// A grid column of the kind's line list (mirrors the grid's column; no widgets here).
struct BillColumn {
  enum class Format { Text, Money, Quantity, Date, DateTime };
  QString field;
  QString title;
  Format format = Format::Text;
  bool sum = false;
  int width = 0;
  bool count = false;
};

// The goods columns every line grid starts with (code, barcode, name, size, unit),
// followed by the kind's own.
inline QList<BillColumn> goodsColumns(const QList<BillColumn>& own) {
  using F = BillColumn::Format;
  QList<BillColumn> c{{QStringLiteral("bm"), QStringLiteral("编码"), F::Text, false, 90, true},
                      {QStringLiteral("tm"), QStringLiteral("条码"), F::Text, false, 120},
                      {QStringLiteral("pm"), QStringLiteral("商品名称"), F::Text, false, 200},
                      {QStringLiteral("guige"), QStringLiteral("规格"), F::Text, false, 80},
                      {QStringLiteral("dw"), QStringLiteral("单位"), F::Text, false, 50}};
  return c + own;
}

// The quantity rule of the line dialog, in the back office and at the till.
struct QuantityRule {
  enum class Sign { Any, Positive, NonNegative, Negative };
  Sign sign = Sign::Any;
  QString text;
  Sign tillSign = Sign::Any;
  QString tillText;
  bool checked = true;  // false: "确定" does nothing for the kind
};

// What the till does with the kind's window (transfer, stocktake entry).
struct BillAtTill {
  bool modal = false;               // the bill window inside a dialog
  QStringList hiddenColumns;        // line columns the till does not show
  bool oneCreatorBox = false;       // creator name only
  QString offlineRefusal;           // shown instead of opening when the till is offline
};

struct BillType {
  // Identity.
  QString kind;         // the kind code the shared dialogs are opened with ("jh")
  QString browseKind;   // the bill browser's kind when it differs ("dabao")
  QString caption;      // window caption ("采购进货")
  QString headerTable;  // "cgjhzd"
  QString lineTable;    // "cgjhdetail"
  QString identify;     // value of identify where kinds share the header table; empty: none
  BillPartner partner = BillPartner::None;
  QString partnerCaption;  // the partner picker's caption; empty: its own
  BillWarehouses warehouses;
  QStringList headerExtras;  // further header columns the window edits and shows

  // Numbering and time stamps: the login date or today.
  bool numberedByLoginDate = true;
  bool stampedByLoginDate = true;
  // Header tables whose numbers share this kind's line table: a new number is free in all.
  QStringList numberTables;
  QStringList zeroColumns;  // header columns written 0 at creation besides inure

  // Lines.
  BillLineKind lineKind = BillLineKind::PurchaseReceipt;
  QString lineQuery;         // the grid's rows, with :dh
  bool marginColumn = false;       // adds bfb from sj and jj
  bool firstLineCurrent = false;   // the grid stands on the first line after a reload
  QList<BillColumn> columns;       // the grid
  QString lineInsert;
  QString lineUpdate;              // keyed by :bm and :dh
  LineBuilder lineValues;          // the kind's values and pre-insert step
  // "修改": the line column shown in the dialog's price box, and one shown in its
  // purchase-price label (empty: none).
  QString editPriceColumn = QStringLiteral("jj");
  QString editQuantityColumn = QStringLiteral("sl");
  QString editPurchaseColumn;
  BillEntry entry;
  GoodsLineDialog dialog;          // the line dialog's options
  bool ownDialog = false;          // the window opens another line dialog (TFormEDITsjtz)
  QuantityRule quantity;
  enum class History { None, Purchase, Wholesale } history = History::None;
  bool historyAtTill = false;

  // Texts.
  struct Texts {
    QString noLineEdit = QStringLiteral("没有信息可修改");
    QString noLineDelete;                 // empty: nothing happens
    bool postedBeforeNoLine = false;      // the posted refusal comes before the no-line text
    QString postedNoEdit = QStringLiteral("已生效的单据不能修改");
    QString postedNoDelete = QStringLiteral("不能删除已生效单据的记录");
    QString deleteQuestion;               // "你确定要删除这张进货单吗？"
    QString deleteFailed = QStringLiteral("单据删除失败，请重新尝试");
    QString postQuestion;                 // empty: posting asks nothing
    QString posted = QStringLiteral("单据生效成功");
    QString postFailed = QStringLiteral("单据生效失败，请重新生效");
    QString alreadyPosted = QStringLiteral("此单已生效，不能再次生效");
  } texts;

  // Posting: the checks in the kind's order, then (after the optional question) the
  // header marked posted under the database guard and the kind's effects, in one
  // transaction. Throws DbError on failure.
  QList<BillCheck> checks;
  std::function<void(Db&, const BillHeader&)> post;

  // Print: the report names (the first for "打印", more for further print formats); none:
  // print does nothing. The header column printed in capital numerals as memo_rmb.
  QStringList reports;
  QString totalColumn;

  // The bill browser: the header query's columns after the standard ones and its joins
  // (the header table by its own name), the creator's alias, the order; or a whole select
  // list. Column changes against the twelve standard ones (position 1..12).
  struct Browse {
    QString columns;
    QString joins;
    QString creatorAlias = QStringLiteral("createname");
    QString order;
    QString selectList;
    QList<QPair<int, BrowserColumn>> columnChanges;
  } browse;

  BillAtTill till;

  QString partnerColumn() const {
    return partner == BillPartner::Vendor ? QStringLiteral("vid")
           : partner == BillPartner::Client ? QStringLiteral("cid")
                                            : QString();
  }
  QString browserKind() const { return browseKind.isEmpty() ? kind : browseKind; }
};

// Thrown by a kind's posting effects to refuse the posting for a reason only the posting
// transaction sees; the text is shown to the person and nothing is posted.
class PostingRefused : public DbError {
 public:
  using DbError::DbError;
};

// The common posting checks, for the kinds' lists.
BillCheck checkPosted(const QString& text = QStringLiteral("此单已生效，不能再次生效"));
BillCheck checkNoBill(const QString& text = QStringLiteral("没有单据可生效"));
BillCheck checkWarehouse(const QString& text = QStringLiteral("仓库不能为空"));
BillCheck checkSecondWarehouse(const QString& text);
BillCheck checkPartner(const QString& text);
BillCheck checkLines(const QString& text);

}  // namespace kelvo
