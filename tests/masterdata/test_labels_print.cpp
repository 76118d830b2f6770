/*
 * Checks barcode labels and shelf label collection against three seeded goods, and the print
 * preparation that consumes their rows. The seed makes one text match two goods, once as a code
 * and once as a barcode, which is how an ambiguous lookup is reached. Each print attempt goes
 * through preparePrint with a report name, and an empty row set is refused with a prompt.
 */
#include "foundation/ReportPrint.h"
#include "masterdata/Labels.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

class LabelsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // 100001's barcode is 100000's code: one text, two goods.
    db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('100000', '6901', 'a', 1), ('100001', '100000', 'b', 2), "
              "('100002', '6903', 'c', 3)");
  }
};

TEST_P(LabelsTest, BarcodeLabelCounts) {
  BarcodeLabels labels(session, prompt);
  // Surrounding spaces are trimmed, so the barcode finds 100002.
  labels.find(" 6903 ");
  ASSERT_EQ(labels.found().rowCount(), 1);
  EXPECT_EQ(labels.found().value(0, "pm").toString(), "c");

  // The count text gives one row per label: '3' yields three copies of 100002, '0' an empty set
  // that print refuses, and '3x' no result plus a prompt.
  auto three = labels.labelRows("6903", "3");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->rowCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(three->value(r, "bm").toString(), "100002");
  auto prepared = preparePrint(db(), prompt, report::ReportData(*three), "TMDY");
  ASSERT_TRUE(prepared) << prompt.last().toStdString();
  EXPECT_EQ(prepared->data.detail.rowCount(), 3);

  auto none = labels.labelRows("6903", "0");
  ASSERT_TRUE(none);
  EXPECT_FALSE(preparePrint(db(), prompt, report::ReportData(*none), "TMDY"));
  EXPECT_EQ(prompt.last(), "数据集尚未打开或为空，不能打印");

  EXPECT_FALSE(labels.labelRows("6903", "3x"));
  EXPECT_EQ(prompt.last(), "3x不是有效的整数");
}

TEST_P(LabelsTest, ShelfLabelsCollectOneGoodsPerFind) {
  ShelfLabels labels(session, prompt);
  EXPECT_TRUE(labels.collected().isOpen());
  EXPECT_FALSE(preparePrint(db(), prompt, report::ReportData(labels.collected()), "BQDY"));
  EXPECT_EQ(prompt.last(), "数据集尚未打开或为空，不能打印");

  // Adding the same goods twice keeps both rows, giving two; '100000' matches two goods and is
  // refused.
  EXPECT_TRUE(labels.add("6903"));
  EXPECT_TRUE(labels.add("100002"));  // the same goods again
  EXPECT_FALSE(labels.add("100000"));  // one goods by code, another by barcode
  EXPECT_FALSE(labels.add("nothing"));
  ASSERT_EQ(labels.collected().rowCount(), 2);
  EXPECT_EQ(labels.collected().value(1, "bm").toString(), "100002");
  EXPECT_TRUE(preparePrint(db(), prompt, report::ReportData(labels.collected()), "BQDY"));
}

KELVO_DB_TEST(LabelsTest);
