// In a chain shop the master data is the head office's: every editor refuses with the same
// words and leaves the table as it was; the same edit alone (outside a chain) goes through.
#include <gtest/gtest.h>

#include <functional>

#include "backoffice/Chain.h"
#include "bills/BillLogic.h"
#include "bills/Pricing.h"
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

KELVO_DB_TEST(ChainShopMasterDataTest);

}  // namespace
