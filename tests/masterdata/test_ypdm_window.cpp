/*
 * Tests YpdmList, which keeps rows pairing a goods code (bm) with a further barcode (fztm). Its
 * list is loaded only by refresh, so add and edit change the table but not the rows already shown.
 * Refresh filters by barcode, trimmed and without regard to case. Edit and remove work by the bmid
 * key, and remove asks through the prompt before deleting.
 */
#include "masterdata/Ypdm.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

class YpdmTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO spzl (bm, tm, pm) VALUES ('100000', 'M1', 'a'), ('100001', 'M2', 'b')");
  }
  QStringList barcodes(const RowSet& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
      out << rows.value(r, "bm").toString() + u'/' + rows.value(r, "tm").toString() + u'/' + rows.value(r, "fztm").toString();
    return out;
  }
};

TEST_P(YpdmTest, AddEditDeleteAndTheListStaysUntilRefresh) {
  YpdmList list(session, prompt);
  EXPECT_FALSE(list.rows().isOpen());
  // Code and barcode are trimmed before saving, as the later " E1 " to "E1" shows.
  ASSERT_TRUE(list.add(" 100000 ", " E1 "));
  ASSERT_TRUE(list.add("100000", "E2"));
  ASSERT_TRUE(list.add("100001", "E3"));
  EXPECT_TRUE(prompt.messages.isEmpty());  // adding says nothing
  EXPECT_FALSE(list.rows().isOpen());

  list.refresh("");
  EXPECT_EQ(barcodes(list.rows()), QStringList({"100000/M1/E1", "100000/M1/E2", "100001/M2/E3"}));
  // " e2 " finds E2, so the filter trims and ignores case.
  list.refresh(" e2 ");
  EXPECT_EQ(barcodes(list.rows()), QStringList({"100000/M1/E2"}));
  const QVariant e2 = list.rows().value(0, "bmid");

  // Confirming the unchanged barcode finds the row itself.
  EXPECT_FALSE(list.edit(e2, "100000", "E2"));
  EXPECT_EQ(prompt.last(), ypdmmsg::kIsExtra);
  // A null key means no row is selected, and the edit is refused with kNoRow.
  EXPECT_FALSE(list.edit(QVariant(), "100000", "E9"));
  EXPECT_EQ(prompt.last(), ypdmmsg::kNoRow);
  ASSERT_TRUE(list.edit(e2, "100000", "E2B"));
  EXPECT_EQ(barcodes(list.rows()), QStringList({"100000/M1/E2"}));  // not reloaded

  // Delete asks; No keeps the row, Yes removes only that one.
  EXPECT_FALSE(list.remove(e2));
  EXPECT_EQ(prompt.questions, QStringList{ypdmmsg::kAskDelete});
  prompt.answers = {true};
  EXPECT_TRUE(list.remove(e2));
  list.refresh("");
  EXPECT_EQ(barcodes(list.rows()), QStringList({"100000/M1/E1", "100001/M2/E3"}));
}

KELVO_DB_TEST(YpdmTest);
