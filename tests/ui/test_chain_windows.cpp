// The head office's windows carry a "门店" box and column; a lone shop's windows do not.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "analysis/ui/ChainWindows.h"
#include "analysis/ui/SalesGroupWindows.h"
#include "analysis/ui/SalesWindows.h"
#include "backoffice/ui/TFormLSZT.h"
#include <QPlainTextEdit>
#include "bills/ui/TFormKCJB.h"
#include "bills/ui/TFormKctx.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TFormStockDetail.h"
#include "bills/ui/TradeQueryWindows.h"
#include "foundation/ui/DataGrid.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// True when any grid column is bound to the shop field.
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
    // A1 belongs to shop S1; HQ has no shop, so its rows count as the head office's own.
    db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES ('A1', 'S1仓', 'S1'), ('HQ', '总仓', '')");
  }
  void makeHeadOffice() {
    // ChainRole head makes this database the head office, and ChainShop.S1 lists S1 as one of its
    // shops.
    db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'head'), ('ChainShop.S1', '1')");
  }

  // Each window: whether it has the box and the column.
  QStringList shown() {
    QStringList out;
    // Records the window's name, its shop box's entry count or - when there is none, and +col when
    // the grid has a shop column; each window is deleted once noted, so none outlives shown().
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
    // The group report's cbb_lx gains one entry at the head office: 4 alone against 5.
    out << "groups:" + QString::number(groups->cbb_lx->count());
    note(groups, groups->grid());
    auto* stock = new TFormStock(session, prompt);
    note(stock, stock->grid());
    auto* purchases = newPurchaseSummaryWindow(session, prompt);
    note(purchases, purchases->grid());
    auto* transfers = new TFormSPDBCX(session, prompt);
    note(transfers, transfers->grid());
    auto* detail = new TFormStockDetail(db(), prompt, "G1");
    note(detail, detail->grid());
    auto* log = new TFormSPJCJL(session, prompt);
    note(log, log->grid());
    auto* alarm = new TFormKCJB(session, prompt);
    note(alarm, alarm->grid());
    auto* reminder = new TFormKctx(session, prompt);
    note(reminder, reminder->grid());
    auto* chart = new TFormSDXST(session, prompt);
    // The chart's shop box is read through its member, which is null when the window has none.
    out << QString("chart:") + (chart->cbb_shop ? QString::number(chart->cbb_shop->count()) : "-");
    delete chart;
    return out;
  }
};

TEST_P(ChainWindowsTest, HeadOfficeWindowsShowShopsALoneShopsDoNot) {
  EXPECT_EQ(shown(), (QStringList{"TFormSaleStreamy:-", "TFormQTXSRBB:-", "groups:4", "TFormQTXSFZ:-",
                                  "TFormStock:-", "TFormJHHZ:-", "TFormSPDBCX:-", "TFormStockDetail:-",
                                  "TFormSPJCJL:-", "TFormKCJB:-", "TFormKctx:-", "chart:-"}));
  // Outside a head office the summary window is not made and the prompt names 总部.
  EXPECT_EQ(newChainSummaryWindow(session, prompt), nullptr);
  EXPECT_TRUE(prompt.last().contains("总部")) << prompt.last().toStdString();

  makeHeadOffice();
  // Every shop, S1, the head office's own.
  EXPECT_EQ(shown(), (QStringList{"TFormSaleStreamy:3+col", "TFormQTXSRBB:3+col", "groups:5", "TFormQTXSFZ:3",
                                  "TFormStock:3+col", "TFormJHHZ:3+col", "TFormSPDBCX:3+col",
                                  "TFormStockDetail:3+col", "TFormSPJCJL:3+col", "TFormKCJB:3+col",
                                  "TFormKctx:3+col", "chart:3"}));
  QueryWindow* summary = newChainSummaryWindow(session, prompt);
  ASSERT_NE(summary, nullptr);
  // It opens on today's figures, with a line for a shop that sold nothing yet.
  QCoreApplication::processEvents();
  ASSERT_EQ(summary->logic().rows().rowCount(), 1);
  EXPECT_EQ(summary->logic().rows().value(0, "shop").toString(), "S1");
  // S1 appears with ds 0 although nothing was sold.
  EXPECT_EQ(summary->logic().rows().value(0, "ds").toInt(), 0);
  delete summary;
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

// The stock windows' and the movement log's box: S1 chosen, only S1's rows.
TEST_P(ChainWindowsTest, StockWindowsAndMovementLogShowTheShopChosen) {
  makeHeadOffice();
  db().exec("INSERT INTO spzl (bm, tm, pm, dw, jj, sj, sx, xx, nokc) VALUES ('G1', '6901', '水', '瓶', 1, 2, 1, 0, 0)");
  // G1 lies in both warehouses: 5 in S1's A1 and 7 in the head office's HQ.
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('G1', 'A1', 5, 1, 5), ('G1', 'HQ', 7, 1, 7)");
  db().exec("INSERT INTO cgjhzd (dh, ctime, inure, ckid) VALUES ('P1', :t, 1, 'A1'), ('P2', :t2, 1, 'HQ')",
            {{"t", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}, {"t2", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}});
  db().exec("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('G1', 5, :t, '采购进货', 'P1'), ('G1', 7, :t2, '采购进货', 'P2')",
            {{"t", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}, {"t2", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}});
  // The shops of the rows shown once S1 is chosen after every shop was.
  auto shops = [](const DataGrid* grid) {
    QStringList out;
    for (int r = 0; r < grid->data().rowCount(); ++r) out << grid->data().value(r, "shop").toString();
    // Sorted so the check does not depend on row order; head office rows carry 总部 as their shop.
    out.sort();
    return out.join(u',');
  };
  auto chooseS1 = [](QComboBox* box) {
    ASSERT_TRUE(box);
    box->setCurrentIndex(box->findData("S1"));
  };
  QStringList seen;

  TFormStockDetail detail(db(), prompt, "G1");
  ASSERT_TRUE(detail.load());
  seen << shops(detail.grid());
  // The detail window is read again on the choice alone, with no call to load().
  chooseS1(detail.shopBox());
  seen << shops(detail.grid());

  TFormSPJCJL log(session, prompt);
  log.fromPicker()->setDate(QDate(2026, 12, 1));
  log.toPicker()->setDate(QDate(2026, 12, 31));
  log.setGoods("G1");
  log.refresh();
  seen << shops(log.grid());
  // The log is read again through refresh() after the choice.
  chooseS1(log.cbb_shop);
  log.refresh();
  seen << shops(log.grid());

  TFormKCJB alarm(session, prompt);
  alarm.show();
  alarm.refresh();
  seen << shops(alarm.grid());
  chooseS1(alarm.findChild<QComboBox*>("cbb_shop"));
  alarm.refresh();
  seen << shops(alarm.grid());

  TFormKctx reminder(session, prompt);
  reminder.show();
  seen << shops(reminder.grid());
  // Like the detail window, the reminder shows S1 alone right after the choice.
  chooseS1(reminder.shopBox());
  seen << shops(reminder.grid());

  const QString ho = QStringLiteral("总部");
  // Each window: both shops before the choice, S1 alone after it.
  EXPECT_EQ(seen, (QStringList{"S1," + ho, "S1", "S1," + ho, "S1", "S1," + ho, "S1", "S1," + ho, "S1"}));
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
  // 3 × 1024 × 1024 bytes held, shown below as 3.0 MB; the 512 × 1024 downstream bytes show as 512
  // KB.
  fine.walHeld = 3 * 1024 * 1024;
  fine.walStatus = "reserved";
  fine.walCap = "10GB";
  // lost and cut are copied from fine before its downstream WAL fields are set, so they carry none
  // of those values and get their downstream status below.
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
  // readStatus is the source refresh() reads; here it returns the four shops in this order.
  w.readStatus = [&] { return QList<chain::ShopStatus>{fine, lost, cut, downLost}; };
  w.refresh();
  const RowSet& rows = w.grid->data();
  ASSERT_EQ(rows.rowCount(), 4);
  QStringList seen;
  for (int r = 0; r < 4; ++r)
    seen << rows.value(r, "shop").toString() + ":" + rows.value(r, "up").toString() + ":" +
                rows.value(r, "walstatus").toString() + ":" + rows.value(r, "downstatus").toString() + ":" +
                rows.value(r, "hownow").toString();
  // S2's lost WAL and S4's lost downstream status both need care; S3 is only cut off and is shown
  // as catching up once reconnected.
  EXPECT_EQ(seen, (QStringList{"S1:已连接:正常:正常:正常", "S2:已连接:已丢失，需重新同步:正常:需要处理",
                               "S3:已停止:正常:正常:断线，恢复后自动补传",
                               "S4:已停止:正常:已丢失，需重新同步:需要处理"}));
  EXPECT_EQ(rows.value(0, "wal").toString(), "3.0 MB");
  EXPECT_EQ(rows.value(0, "downwal").toString(), "512 KB");
  // Row 3 is S4, whose detail names the downstream resync command.
  w.grid->setCurrentRow(3);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("chain resync S4 --down"));
  // The chosen shop's whole state, the command's words, below the list.
  w.grid->setCurrentRow(2);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("could not connect to the publisher"));
  w.grid->setCurrentRow(1);
  EXPECT_TRUE(w.edt_detail->toPlainText().contains("chain resync S2"));

  // A user who may not read the subscriptions is told where to look instead.
  w.readStatus = []() -> QList<chain::ShopStatus> { throw DbError("permission denied for table pg_subscription"); };
  // A DbError thrown by readStatus empties the grid and prompts where to look instead.
  w.refresh();
  EXPECT_EQ(w.grid->data().rowCount(), 0);
  EXPECT_TRUE(prompt.last().contains("kelvo-admin chain status")) << prompt.last().toStdString();
}
