#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/TFormImportGoods.h"
#include "masterdata/ui/TFormSPZL.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

// The goods list's export is a file the import reads back: the catalogue stays equal.
class GoodsImportWindowTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.LoginDate = clock.today();
    db().exec("INSERT INTO lbzl (lbid, lbname, stoped) VALUES ('01', '饮料', 0), ('0101', '果汁', 0)");
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('V1', '甲', 0), ('007', '乙', 0)");
    db().exec("INSERT INTO spzl (bm, tm, pm, py, dw, guige, jj, sj, hyj, pfj, lbid, vid, sx, xx) VALUES "
              "('100000', '6901000000001', '可口可乐', 'KKKL', '瓶', '500ml', 2.15, 3.5, 3.3, 3.1, '01', 'V1', 100, 10),"
              "('100001', '0012345', 'Orange Juice 橙汁', 'ORANGE JUICE CZ', '盒', '', 0, 12.8, 0, 0, '0101', '007', 50, 5),"
              "('100002', '', '散装糖果', 'SZTG', '斤', '', 8, 15, 14, 13, '01', 'V1', 0, 0)");
  }
  QStringList catalogue() {
    QStringList out;
    QSqlQuery q = db().exec("SELECT bm, tm, pm, py, dw, guige, jj, sj, hyj, pfj, lbid, vid, sx, xx FROM spzl ORDER BY bm");
    while (q.next()) {
      QStringList row;
      for (int c = 0; c < 6; ++c) row << q.value(c).toString();
      for (int c = 6; c < 10; ++c) row << QString::number(q.value(c).toDouble());
      row << q.value(10).toString() << q.value(11).toString();
      for (int c = 12; c < 14; ++c) row << QString::number(q.value(c).toDouble());
      out << row.join(u'|');
    }
    return out;
  }
  QTemporaryDir dir;
};

TEST_P(GoodsImportWindowTest, ExportThenImportLeavesTheCatalogueEqual) {
  const QStringList before = catalogue();
  const QString path = dir.filePath("goods.xlsx");
  {
    TFormSPZL list(session, prompt);
    list.find();
    ASSERT_TRUE(list.grid()->exportXlsx(path));
  }
  TFormImportGoods dlg(session, prompt);
  ASSERT_TRUE(dlg.openFile(path));
  // The list's own titles are recognised.
  const ColumnMap map = dlg.columnMap();
  for (GoodsField f : {GoodsField::Code, GoodsField::Barcode, GoodsField::Name, GoodsField::RetailPrice,
                       GoodsField::Category, GoodsField::Vendor, GoodsField::UpperLimit})
    EXPECT_TRUE(map.has(f)) << goodsFieldTitle(f).toStdString();

  // Over the same catalogue: without "更新已有商品" every row is refused, with it nothing changes.
  dlg.importRows();
  EXPECT_EQ(dlg.lastResult().refused.size(), 3);
  EXPECT_TRUE(dlg.findChild<QPushButton*>("btn_save")->isEnabled());
  EXPECT_EQ(dlg.findChild<QTableWidget*>("grd_refused")->rowCount(), 3);
  dlg.findChild<QCheckBox*>("chk_update")->setChecked(true);
  dlg.importRows();
  EXPECT_EQ(dlg.lastResult().updated, 3);
  EXPECT_TRUE(dlg.lastResult().refused.isEmpty());
  EXPECT_EQ(catalogue(), before);

  // Into an emptied catalogue: the same goods under the same codes.
  db().exec("DELETE FROM spzl");
  dlg.findChild<QCheckBox*>("chk_update")->setChecked(false);
  dlg.importRows();
  EXPECT_EQ(dlg.lastResult().added, 3);
  EXPECT_TRUE(dlg.imported());
  EXPECT_EQ(catalogue(), before);
}

KELVO_DB_TEST(GoodsImportWindowTest);
