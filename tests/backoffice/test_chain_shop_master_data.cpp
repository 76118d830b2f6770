// In a chain shop the master data is the head office's: every editor refuses with the same
// words and leaves the table as it was; the same edit alone (outside a chain) goes through.
#include <gtest/gtest.h>

#include <functional>

#include "backoffice/Chain.h"
#include "bills/BillLogic.h"
#include "bills/Pricing.h"
#include "bills/PurchaseReceipt.h"
#include "bills/PurchaseReturn.h"
#include "masterdata/Categories.h"
#include "masterdata/Partners.h"
#include "masterdata/Tenders.h"
#include "masterdata/Ypdm.h"
#include "members/CardTypes.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

class ChainShopMasterDataTest : public DbTest {
 protected:
  void setShop(bool shop) {
    db().exec("DELETE FROM syspara WHERE paraname = 'ChainRole'");
    if (shop) db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'shop')");
  }
};

TEST_P(ChainShopMasterDataTest, EveryEditorRefusesInAShopAndWritesAlone) {
  db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('G1', '6901', '矿泉水', 2)");
  struct Case {
    const char* name;
    const char* table;
    std::function<void(int)> write;  // the n-th attempt, with codes of its own
  };
  const QList<Case> cases = {
      {"category", "lbzl",
       [&](int n) { CategoryLogic(db(), prompt).addMinor({}, QString("9%1").arg(n), "新类别"); }},
      {"vendor", "vendor",
       [&](int n) {
         PartnerLogic(db(), prompt, PartnerKind::Vendor).add({QString("V%1").arg(n), "新供应商"});
       }},
      {"client", "client",
       [&](int n) {
         PartnerLogic(db(), prompt, PartnerKind::Client).add({QString("C%1").arg(n), "新客户"});
       }},
      {"card type", "yhktype",
       [&](int n) {
         CardType t;
         t.id = QString("K%1").arg(n);
         t.name = "金卡";
         CardTypeLogic(db(), prompt).add(t);
       }},
      {"tender", "tender",
       [&](int n) {
         Tender t;
         t.code = QString("3%1").arg(n);
         t.name = QString("礼券%1").arg(n);
         TenderLogic(db(), prompt).add(t);
       }},
      {"extra barcode", "ypdm",
       [&](int n) { YpdmList(session, prompt).add("G1", QString("69000%1").arg(n)); }},
      {"price bill", "sjtzzd",
       [&](int) { BillLogic(priceAdjustment(), session, prompt).newBill(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(c.table);
    const int before = db().scalar(count).toInt();
    setShop(true);
    prompt.clear();
    c.write(++n);
    EXPECT_EQ(db().scalar(count).toInt(), before) << "written in a chain shop";
    EXPECT_TRUE((prompt.messages + prompt.dbErrors).contains(chain::kKeptByHeadOffice))
        << (prompt.messages + prompt.dbErrors).join(" | ").toStdString();

    setShop(false);
    prompt.clear();
    c.write(++n);
    EXPECT_EQ(db().scalar(count).toInt(), before + 1)
        << "not written alone: " << (prompt.messages + prompt.dbErrors).join(" | ").toStdString();
  }
}

// A purchase posted at a chain shop changes its stock and cost, not the head office's goods
// row (vendor, latest purchase price, last receipt date); the next purchase line offers the
// price the shop itself paid last. Alone, the goods row takes them as it always has.
TEST_P(ChainShopMasterDataTest, PurchasesAtAShopLeaveTheGoodsRowAndItsOwnPriceIsOffered) {
  session.CurrentUserId = "ADMIN";
  session.MachineNo = "01";
  session.LoginDate = QDate(2026, 12, 12);
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库')");
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲'), ('V2', '乙')");
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, vid, db, stoped) VALUES ('G1', '6901', '矿泉水', 5, 9, 'V2', 0, 0)");
  // A purchase bill of G1 at `price` (negative quantity: a return) from V1, posted.
  auto post = [&](const BillType& type, double quantity, double price) {
    BillLogic b(type, session, prompt);
    EXPECT_TRUE(b.newBill());
    b.setWarehouse({"1", QString()});
    b.setPartner({"V1", QString()});
    const auto in = b.prepareAdd("G1");
    EXPECT_TRUE(in.has_value());
    if (!in) return;
    const Money q = Money::fromDouble(quantity), p = Money::fromDouble(price);
    b.addLine({in->bm, q, p, q * p, in->sj});
    prompt.answers = {true};
    EXPECT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  };
  auto offered = [&] {
    BillLogic b(purchaseReceipt(), session, prompt);
    EXPECT_TRUE(b.newBill());
    const auto in = b.prepareAdd("G1");
    return in ? in->jj.toDouble() : -1;
  };
  auto goodsRow = [&] {
    const auto r = db().first("SELECT jj, vid, lastjhdate FROM spzl WHERE bm = 'G1'");
    return QString("%1/%2/%3")
        .arg(r->value(0).toDouble())
        .arg(r->value(1).toString(), r->value(2).isNull() ? "no date" : "dated");
  };
  const QString untouched = goodsRow();

  setShop(true);
  EXPECT_EQ(offered(), 5) << "before its first receipt a shop offers the head office's price";
  post(purchaseReceipt(), 2, 7);
  post(purchaseReceipt(), 1, 6.5);
  post(purchaseReturn(), -1, 6.5);
  EXPECT_EQ(goodsRow(), untouched) << "the head office's goods row was written at a shop";
  EXPECT_EQ(db().scalar("SELECT SUM(kcsl) FROM stock WHERE bm = 'G1'").toDouble(), 2) << "the shop's stock";
  EXPECT_EQ(offered(), 6.5) << "the shop's own last price";

  setShop(false);
  post(purchaseReceipt(), 3, 8);
  EXPECT_NE(goodsRow(), untouched) << "alone, the goods row takes the receipt";
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = 'G1'").toString(), "V1");
  EXPECT_EQ(offered(), 8);
}

KELVO_DB_TEST(ChainShopMasterDataTest);

}  // namespace
