#pragma once
#include <QString>
#include <optional>

#include "bills/UnpostedBill.h"
#include "foundation/Money.h"
#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Session;
class Prompt;
class Db;

// "商品打包": a bundle bill composes a bundle goods (barcode, name, unit, category, prices
// and component goods); saving creates the bundle in the goods catalogue. The window only
// shows this state and opens the dialogs.
class BundleLogic {
 public:
  struct Header {
    QString dh;
    QString dbbm;  // empty until saved ("自动生成" is shown)
    QString dbtm;
    QString dbmc;
    QString dbdw;
    Money lsj;
    Money hyj;
    Money pfj;
    bool tj = false;
    QString lbid;
    QString lbname;
    QString bz;
    QString createId;
    QString createName;
    QString inureId;
    QString inureName;
    bool saved = false;
  };

  BundleLogic(Session& session, Prompt& prompt);

  const Header& header() const { return h_; }
  Header& edit() { return h_; }  // the boxes the user types into (barcode, name, unit, prices, tj)
  bool open() const { return !h_.dh.isEmpty() && !h_.saved; }
  const RowSet& lines() const { return lines_; }
  QString lineCode(int row) const;

  // "新增": "新增单失败" when the bill cannot be created.
  bool newBill();
  // Leaving the barcode box: false (with "此条码已经存在，不可使用") when the text is a goods
  // barcode, goods code or extra code; the window then clears the box.
  bool barcodeFree(const QString& text);
  // A member price typed copies into the wholesale price.
  void setMemberPrice(Money hyj);
  bool canChooseCategory();  // "请先新增单", "不能修改已生效的单据"
  // Header and line changes are written only while the bill is unsaved in the database;
  // saved meanwhile elsewhere: "已生效的单据不能修改" and the bill as the database holds it.
  bool setCategory(const PickedCode& lb);
  bool setRemark(const QString& text);

  // Enter in the component box: the dialog's input, or nothing (refusal shown).
  std::optional<GoodsLineInput> prepareAdd(const QString& entry);
  bool addLine(const GoodsLine& line);
  std::optional<GoodsLineInput> prepareEdit(int row);
  bool updateLine(const GoodsLine& line);
  bool deleteLine(int row);    // after "你确定要删除这条记录吗"
  bool deleteAllLines();       // after "你确定要删除所有已添加的商品吗"
  // The default prices: the components' prices times their quantities.
  void resetPrices();

  // "生效": the checks, then the bundle goods and the bill's links in one transaction.
  bool save();
  // Closing the window: an unsaved bill keeps what was typed. Throws DbError.
  void storeHeader();
  // "浏览" chose this bill.
  void load(const QString& dh);
  // "删除".
  bool deleteBill();

  // "打包商品查询": saved bundles (by barcode when given) and a bundle bill's components.
  static RowSet savedBundles(Db& db, const QString& barcode);
  static RowSet components(Db& db, const QString& dh);

 private:
  Db& db();
  void reload();
  bool refuseChange(const QString& text);
  UnpostedBill unposted();
  bool refuseStale();  // always false

  Session& session_;
  Prompt& prompt_;
  Header h_;
  RowSet lines_;
};

}  // namespace kelvo
