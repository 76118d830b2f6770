// The head office's windows carry a "门店" box and column; a lone shop's windows do not.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "analysis/ui/ChainWindows.h"
#include "analysis/ui/SalesGroupWindows.h"
#include "analysis/ui/SalesWindows.h"
#include "backoffice/ui/TFormLSZT.h"
#include <QPlainTextEdit>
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
  // It opens on today's figures, with a line for a shop that sold nothing yet.
  QCoreApplication::processEvents();
  ASSERT_EQ(summary->logic().rows().rowCount(), 1);
  EXPECT_EQ(summary->logic().rows().value(0, "shop").toString(), "S1");
  EXPECT_EQ(summary->logic().rows().value(0, "ds").toInt(), 0);
  delete summary;
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

KELVO_DB_TEST(ChainWindowsTest);

// The head office's status window shows what `chain status` shows, shop by shop, and marks the
// shop that needs care; a shop's database has no such window.
TEST_P(ChainWindowsTest, TheStatusWindowShowsEachShopAndWhatNeedsCare) {
  EXPECT_EQ(newChainStatusWindow(session, prompt), nullptr);
  EXPECT_TRUE(prompt.last().contains("总部")) << prompt.last().toStdString();
  makeHeadOffice();
  std::unique_ptr<QWidget> made(newChainStatusWindow(session, prompt));
  ASSERT_NE(made, nullptr);
  made.reset();  // its first reading, queued, goes with it

  chain::ShopStatus fine;
  fine.code = "S1";
  fine.upEnabled = fine.connected = fine.downEnabled = true;
  fine.lastMessage = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
  fine.lagBytes = 0;
  fine.lagSeconds = 0.2;
  fine.walHeld = 3 * 1024 * 1024;
  fine.walStatus = "reserved";
  fine.walCap = "10GB";
  chain::ShopStatus lost = fine;
  lost.code = "S2";
  lost.walStatus = "lost";
  chain::ShopStatus cut = fine;
  cut.code = "S3";
  cut.upEnabled = cut.connected = false;
  cut.lastError = "could not connect to the publisher";
  fine.downWalHeld = 512 * 1024;
  fine.downWalStatus = "reserved";
  fine.downWalCap = "10GB";
  lost.downWalStatus = cut.downWalStatus = "reserved";
  // The head office's WAL for this shop's master data is gone while the shop is out of reach:
  // not a cut-off that heals by itself.
  chain::ShopStatus downLost = cut;
  downLost.code = "S4";
  downLost.downWalStatus = "lost";
  TFormLSZT w(session, prompt);
  w.readStatus = [&] { return QList<chain::ShopStatus>{fine, lost, cut, downLost}; };
  w.refresh();
  const RowSet& rows = w.grid->data();
  ASSERT_EQ(rows.rowCount(), 4);
  QStringList seen;
  for (int r = 0; r < 4; ++r)
    seen << rows.value(r, "shop").toString() + ":" + rows.value(r, "up").toString() + ":" +
                rows.value(r, "walstatus").toString() + ":" + rows.value(r, "downstatus").toString() + ":" +
                rows.value(r, "hownow").toString();
  EXPECT_EQ(seen, (QStringList{"S1:已连接:正常:正常:正常", "S2:已连接:已丢失，需重新同步:正常:需要处理",
                               "S3:已停止:正常:正常:断线，恢复后自动补传",
                               "S4:已停止:正常:已丢失，需重新同步:需要处理"}));
  EXPECT_EQ(rows.value(0, "wal").toString(), "3.0 MB");
  EXPECT_EQ(rows.value(0, "downwal").toString(), "512 KB");
  w.grid->setCurrentRow(3);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("chain resync S4 --down"));
  // The chosen shop's whole state, the command's words, below the list.
  w.grid->setCurrentRow(2);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("could not connect to the publisher"));
  w.grid->setCurrentRow(1);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("chain resync S2"));

  // A user who may not read the subscriptions is told where to look instead.
  w.readStatus = []() -> QList<chain::ShopStatus> { throw DbError("permission denied for table pg_subscription"); };
  w.refresh();
  EXPECT_EQ(w.grid->data().rowCount(), 0);
  EXPECT_TRUE(prompt.last().contains("kelvo-admin chain status")) << prompt.last().toStdString();
}
