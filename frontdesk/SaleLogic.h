#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/Money.h"
#include "foundation/Receipt.h"
#include "foundation/Report.h"
#include "foundation/RowSet.h"
#include "masterdata/Tenders.h"

namespace kelvo {

class Db;
class DbError;
class Prepared;
class Prompt;
class Session;
class CustomerDisplay;

// The member card a sale is priced by (the chosen row of the card search).
struct SaleCard {
  enum Kind { None = 0, MemberPrice = 1, Discount = 2, Points = 3 };
  QString vipid;
  QString vipname;
  Kind kind = None;
  Money zkl = Money::fromUnits(Money::kScale);  // 1
  bool earnsPoints = false;
};

// Shop settings the till holds while a sale screen is open.
struct SaleSettings {
  QString sztm = QStringLiteral("22");
  int xsws = 1;
  Money jfbl = Money::fromUnits(10 * Money::kScale);
  Money zdzk = Money::fromUnits(7000);
  std::optional<QString> dm;
  bool bxsyyy = false;
  bool tjzsyh = false;
  int cbhs = 0;
  bool czyy = false;  // overrides ask a reason, from czyylb or typed
  QStringList czyylb;
  bool exactCashOnEmpty = true;  // Enter on an empty cash box pays what is left in cash
};

// One payment of a sale: a tender and what it paid (negative when a return pays back);
// ref is what the cashier typed from the slip.
struct TenderLine {
  QString tender;
  Money amount;
  QString ref;
};

// What the cashier pays with, as the checkout dialog collects it. With tender lines the
// header amounts (shoukuan, shuaka, vipxf) are derived from them by the tender's kind;
// without, the header amounts are taken as the cash, bank card and card-balance tenders.
struct Payment {
  Money yingshou;   // due at retail prices
  Money shishou;    // to charge
  Money shoukuan;   // cash
  Money shuaka;     // bank card
  Money vipxf;      // from a card balance
  QString payCard;  // card paying from its balance (empty: none)
  Money payCardBalance;
  QString changeCard;  // card the change is credited to (empty: paid out)
  Money changeCardBalance;
  QList<TenderLine> lines;
  Money youhui() const { return yingshou - shishou; }
  Money tendered() const { return shoukuan + shuaka + vipxf; }
  Money change() const { return tendered() - shishou; }
};

struct HeldSale {
  QString dh, yyyid, username, vipid, vipname;
};

// The sale on the cashier screen (keyboard and touch alike): every entry is written at
// once; the lines shown are always read back from the database.
class SaleLogic {
public:
  SaleLogic(Session& session, Prompt& prompt, CustomerDisplay* display = nullptr);
  ~SaleLogic();

  static inline const QString kNotFound = QStringLiteral("没有找到相关的资料，请确定输入无误");
  static inline const QString kChooseSalesperson = QStringLiteral("请先选择营业员");
  static inline const QString kNothingToPay = QStringLiteral("没有销售商品，无需结帐");
  static inline const QString kTooMuch = QStringLiteral("收款金额太大");
  static inline const QString kTooLittle = QStringLiteral("收款不足");
  static inline const QString kPostFailed =
      QStringLiteral("此单提交失败,请重新结帐,请尝试重新连接数据库后再结帐");
  static inline const QString kConnectionLost = QStringLiteral("与数据库的连接已断开，是否重新连接数据库？");
  static inline const QString kAlreadyPaid = QStringLiteral("此单已经结帐，不能再修改或删除");
  static inline const QString kFoundPaid = QStringLiteral("此单已经结帐成功（连接中断时已提交）");
  static inline const QString kHeldElsewhere = QStringLiteral("此单已被其他收银屏调出或已结帐");
  static inline const QString kReturnNeedsPassword = QStringLiteral("退货需要先输入退货密码(F9)");
  static inline const QString kCountRange = QStringLiteral("数量必须在1到99999之间");
  static inline const QString kBelowFloor = QStringLiteral("优惠后的金额低于最低折扣或为负数，需要输入退货密码");
  static constexpr int64_t kMaxCount = 99999;

  const SaleSettings& settings() const { return settings_; }
  void reloadSettings();

  // The sale being rung up.
  const QString& dh() const { return dh_; }
  bool hasSale() const { return !dh_.isEmpty(); }
  const RowSet& lines() const { return lines_; }
  int currentLine() const { return current_; }  // index into lines(), -1 none
  void setCurrentLine(int row);
  QVariant lineValue(const QString& field) const { return lines_.value(current_, field); }
  Money sumYsxj() const { return sumYsxj_; }
  Money sumSjxj() const { return sumSjxj_; }
  // What changed in lines() since the screen last asked: `count` rows added at `row` (the
  // end), changed or removed there, or All (another sale, a reread, several changes).
  struct LinesChange {
    enum Kind { None, All, Added, Changed, Removed } kind = None;
    int row = 0;
    int count = 0;
  };
  LinesChange takeLinesChange() { return std::exchange(linesChange_, {}); }

  // Entry box state.
  Money quantity() const { return quantity_; }
  void setQuantity(Money q) { quantity_ = q; }
  // The return gate: the return password unlocks one negative line or one final amount below
  // zero or below the discount floor. The configured default is in force until one is set.
  // A right password asks the reason the shop may want; a cancel leaves the gate shut.
  bool unlockReturn(const QString& typed);
  bool returnUnlocked() const { return returnUnlocked_; }
  bool checkQuantity();  // leaving the box: "请输入正数" and 1 when not positive
  const SaleCard& card() const { return card_; }
  QString salespersonId() const { return yyyid_; }
  QString salespersonName() const { return yyyname_; }
  void setSalesperson(const QString& id, const QString& name);

  enum class EntryResult { Ignored, Added, NotFound, Refused };
  // A price-embedded barcode: the shop's prefix and room for the amount.
  bool isScaleCode(const QString& text) const;
  // The touch screen sends no line amounts to the customer display (checkout still does).
  void setLineDisplay(bool on) { lineDisplay_ = on; }
  // Enter in the entry box: goods code, barcode, extra barcode or a price-embedded barcode.
  EntryResult enter(const QString& text);
  // Numeric-pad multiply: the current line's quantity becomes the whole number typed.
  void multiply(const QString& typed);
  void chooseCard(const SaleCard& card);
  bool singleItemDiscount(Money k);  // false after a message
  bool isSpecialPriceLine() const;
  void deleteCurrentLine();
  bool deleteSale();                 // asks first
  void discardOpenSale();            // closing the screen deletes the open sale

  // Held sales and returns.
  bool hold();
  QList<HeldSale> heldSales();
  RowSet heldLines(const QString& dh);
  bool recall(const HeldSale& sale);  // false when another screen took it first

  // Sales of this till left open by a crash (not on any screen of this program): offered at
  // the opening of a sale screen to continue (one) or void.
  QStringList leftOpenSales();
  void offerLeftOpenSales();

  // Checkout.
  bool mayCheckout();  // "没有销售商品，无需结帐" when there is nothing to pay
  static inline const QString kChangeOnlyCash = QStringLiteral("只有现金可以找零，其他收款方式不能超过应付金额");
  static inline const QString kTenderInactive = QStringLiteral("收款方式%1已停用或不存在");
  static inline const QString kNoRefundTender = QStringLiteral("收款方式%1不能用于退款");
  static inline const QString kRefundExact = QStringLiteral("退款金额必须等于应退金额");
  static inline const QString kNegativeLine = QStringLiteral("收款金额不能为负数");
  // The shop's tenders (read once per screen; reloadSettings reads them again).
  const QList<Tender>& tenders();
  // The tender cash is taken in: the first active one giving change (empty: none).
  QString cashTender();
  // The payment with its tender lines and its header amounts both filled: lines derived from
  // the header amounts when it has none, header amounts from the lines by kind otherwise.
  static Payment settle(const Payment& p, const QList<Tender>& tenders);
  Payment settle(const Payment& p) { return settle(p, tenders()); }
  // One of the texts above or "收款金额太大" / "收款不足"; true when the payment may be accepted.
  bool acceptPayment(const Payment& p);
  // Why a settled payment cannot be taken; empty: it can. The one home of the payment rules:
  // only active tenders; lines add up to what is due plus change; change only from a tender
  // that gives change (no other tender pays more than is due); a return pays back exactly,
  // with tenders allowed for refunds.
  static QString paymentRefusal(const Payment& p, const QList<Tender>& tenders);
  // Whether a paid payment opens the drawer: one of its tenders opens it.
  bool opensDrawer(const Payment& p);
  void wholeSaleDiscount(Money k);
  bool allLinesSpecialPrice();
  // Spreads the reduction, the last line taking the remainder; returns the new amount to
  // charge. Below zero or below yingshou x zdzk only after unlockReturn; nothing otherwise.
  std::optional<Money> finalAmount(Money typed, Money yingshou);
  bool finalAmountNeedsPassword(Money typed, Money yingshou) const;
  // Posts the paid sale in one transaction; false after the failure message (the sale stays
  // open). A payment acceptPayment would refuse is refused here too, with its message.
  // On success the screen's sale is cleared and the previous-sale figures set.
  // A sale the database already holds as paid (a commit whose answer was lost, or another
  // screen paid it) is taken as posted: foundPaid() is then true and the screen is cleared.
  bool post(const Payment& p);
  bool foundPaid() const { return foundPaid_; }
  // Tests: runs after the posting's commit (a lost answer is a DbError thrown here).
  void setFaultAfterCommit(std::function<void()> f) { faultAfterCommit_ = std::move(f); }
  Money lastYingshou() const { return lastYingshou_; }
  Money lastShishou() const { return lastShishou_; }  // what was due after discounts
  Money lastShoukuan() const { return lastShoukuan_; }
  Money lastZhaohui() const { return lastZhaohui_; }
  const QString& lastPaidDh() const { return lastPaidDh_; }

  // Card look-ups of checkout (F3/F4): an active card by its number.
  struct CardBalance {
    QString vipid, vipname;
    Money balance;
  };
  std::optional<CardBalance> findActiveCard(const QString& vipid);

  void refresh(int keepRow = -1);  // reload the lines of the open sale
  // After one line changed (null: lines were added): reads that line (or the new ones) only.
  void refreshChanged(const QVariant& saleid, int keepRow = -1);

  // Touch screen: a goods panel sells its code as an ordinary entry, its cost always the
  // stock cost price (the purchase price without one), whatever cbhs says.
  EntryResult enterPanel(const QString& bm);
  RowSet categories();                         // lbid, lbname by lbid
  RowSet categoryGoods(const QString& lbid);   // goods not stopped, by code

  // The posted header and its lines for the receipt, with "memo_machineid", the payments as
  // one text ("memo_payments") and one per line ("memo_pay1".."memo_pay4").
  static constexpr int kReceiptPayLines = receipt::kPayLines;
  report::ReportData receiptData(const QString& dh);
  // A receipt printed again goes into the journal (a failure to write it is told).
  void receiptReprinted(const QString& dh);

  // The drawer opened without a sale: asks the reason, runs `kick`, and journals a kick that
  // worked. False when the person cancelled or the kick failed.
  bool openDrawer(const std::function<bool()>& kick);

  // "重新连接数据库": reopens con1 ("重新连接数据库成功" / "重新连接数据库失败,请检查网络情况")
  // and reloads the open sale. Other sale screens prepare their statements again on next use.
  bool reconnect();
  // After a failed statement: a lost connection offers the reconnect, anything else is shown.
  void reportDbError(const DbError& e);
  static inline const QString kReconnected = QStringLiteral("重新连接数据库成功");
  static inline const QString kReconnectFailed = QStringLiteral("重新连接数据库失败,请检查网络情况");

private:
  struct Goods;
  std::optional<Goods> firstFound(std::initializer_list<Prepared*> lookups, const QString& code);
  std::optional<Goods> findGoods(const QString& code);
  std::optional<Goods> findScaleGoods(const QString& code7);
  void ensureHeader();
  QString newSaleNumber();
  Money lineCost(const Goods& g, const QString& entry, bool stockCost = false);
  EntryResult enterOrdinary(const QString& text, bool panel);
  void prepareStatements();
  void ensurePrepared();
  void insertLine(const Goods& g, Money sl, Money ysxj, Money sjsj, Money sjxj, Money jj);
  void clearSale(bool resetCard);
  void showLineOnDisplay();
  bool adoptPaid(const QString& dh);  // takes a sale found paid as posted
  void setDh(const QString& dh);
  void noteChange(LinesChange c);
  // The reason of an override, as the screen's settings say; nullopt when cancelled.
  std::optional<QString> reasonFor(const QString& action);

  Session& session_;
  Prompt& prompt_;
  CustomerDisplay* display_;
  Db& db_;
  SaleSettings settings_;
  QString dh_;
  RowSet lines_;
  QString linesDh_;  // the sale lines_ were read for
  LinesChange linesChange_;
  Money sumYsxj_, sumSjxj_;  // of lines_
  int current_ = -1;
  Money quantity_ = Money::fromUnits(Money::kScale);
  SaleCard card_;
  QString yyyid_, yyyname_;
  Money lastYingshou_, lastShishou_, lastShoukuan_, lastZhaohui_;
  QString lastPaidDh_;
  int preparedGeneration_ = -1;
  bool returnUnlocked_ = false;
  QString returnReason_;  // given when the return password was entered
  QString recalledDh_;    // the sale on screen came back from the held ones
  QString shiftId_;       // the shift the next sale's header belongs to
  bool foundPaid_ = false;
  std::function<void()> faultAfterCommit_;
  std::optional<QList<Tender>> tenders_;
  bool lineDisplay_ = true;
  std::unique_ptr<Prepared> byCode_, byBarcode_, byAny_, linesQuery_, lineQuery_, newLinesQuery_, insertLine_,
      numbersTaken_, insertHeader_, insertPay_;
};

}  // namespace kelvo
