// The head office's windows carry a "门店" box and column; a lone shop's windows do not.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "analysis/ui/ChainWindows.h"
#include "analysis/ui/SalesGroupWindows.h"
#include "analysis/ui/SalesWindows.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TradeQueryWindows.h"
#include "foundation/ui/DataGrid.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

bool hasShopColumn(const DataGrid* grid) {
  for (const GridColumn& c : grid->columns())
    if (c.field == u"shop") return true;
  return false;
}

}  // namespace

class ChainWindowsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES ('A1', 'S1仓', 'S1'), ('HQ', '总仓', '')");
  }
  void makeHeadOffice() {
    db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'head'), ('ChainShop.S1', '1')");
  }

  // Each window: whether it has the box and the column.
  QStringList shown() {
    QStringList out;
    auto note = [&](QWidget* w, const DataGrid* grid) {
      auto* box = w->findChild<QComboBox*>("cbb_shop");
      out << w->objectName() + ":" + (box ? QString::number(box->count()) : "-") + (hasShopColumn(grid) ? "+col" : "");
      delete w;
    };
    auto* stream = new TFormSaleStreamy(session, prompt);
    note(stream, stream->grid());
    auto* daily = newSalesDailyReportWindow(session, prompt);
    note(daily, daily->grid());
    auto* groups = new TFormQTXSFZ(session, prompt);
    out << "groups:" + QString::number(groups->cbb_lx->count());
    note(groups, groups->grid());
    auto* stock = new TFormStock(session, prompt);
    note(stock, stock->grid());
    auto* purchases = newPurchaseSummaryWindow(session, prompt);
    note(purchases, purchases->grid());
    auto* transfers = new TFormSPDBCX(session, prompt);
    note(transfers, transfers->grid());
    auto* chart = new TFormSDXST(session, prompt);
    out << QString("chart:") + (chart->cbb_shop ? QString::number(chart->cbb_shop->count()) : "-");
    delete chart;
    return out;
  }
};

TEST_P(ChainWindowsTest, HeadOfficeWindowsShowShopsALoneShopsDoNot) {
  EXPECT_EQ(shown(), (QStringList{"TFormSaleStreamy:-", "TFormQTXSRBB:-", "groups:4", "TFormQTXSFZ:-",
                                  "TFormStock:-", "TFormJHHZ:-", "TFormSPDBCX:-", "chart:-"}));
  EXPECT_EQ(newChainSummaryWindow(session, prompt), nullptr);
  EXPECT_TRUE(prompt.last().contains("总部")) << prompt.last().toStdString();

  makeHeadOffice();
  // Every shop, S1, the head office's own.
  EXPECT_EQ(shown(), (QStringList{"TFormSaleStreamy:3+col", "TFormQTXSRBB:3+col", "groups:5", "TFormQTXSFZ:3",
                                  "TFormStock:3+col", "TFormJHHZ:3+col", "TFormSPDBCX:3+col", "chart:3"}));
  QueryWindow* summary = newChainSummaryWindow(session, prompt);
  ASSERT_NE(summary, nullptr);
  summary->refresh();
  EXPECT_EQ(summary->logic().rows().rowCount(), 0);
  delete summary;
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

KELVO_DB_TEST(ChainWindowsTest);
