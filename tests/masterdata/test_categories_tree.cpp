/*
 * Tests CategoryLogic over the parameterised database fixture that KELVO_DB_TEST instantiates. The
 * tests cover adding major and minor categories, refusing blank or duplicate entries, marking
 * stopped categories, building the tree and exporting to a text file. Each test takes a fresh
 * CategoryLogic over the fixture's database and recording prompt. It checks both the return value
 * and the last prompt message, so the message constants also serve as the expected outcome.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/Db.h"
#include "foundation/Gbk.h"
#include "masterdata/Categories.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using C = CategoryLogic;

class CategoryTreeTest : public DbTest {
 protected:
  // Builds the logic over the fixture's connection and the recording prompt; every call's outcome
  // is read back through prompt.last(), so a test keeps one instance and checks the message after
  // each step.
  C logic() { return C(db(), prompt); }
  // Index of the row with this lbid in a list.
  static int rowOf(const RowSet& list, const QString& lbid) {
    for (int r = 0; r < list.rowCount(); ++r)
      if (list.value(r, "lbid").toString() == lbid) return r;
    // -1 when no row carries the lbid; tests assert this to show that a category was left out of a
    // list.
    return -1;
  }
};

TEST_P(CategoryTreeTest, MinorCategoriesGoUnderMajorOnes) {
  C c = logic();
  // Number and name are padded with spaces; the lbidname 01饮料 read later shows that both were
  // stored trimmed.
  ASSERT_TRUE(c.addMajor(" 01 ", " 饮料 "));
  EXPECT_EQ(prompt.last(), C::kMajorAdded);
  RowSet list = c.list(true);
  // mayAddMinor takes the current list and the selected row; a major category's row allows a minor
  // beneath it.
  ASSERT_TRUE(c.mayAddMinor(list, rowOf(list, "01")));
  ASSERT_TRUE(c.addMinor("01", "0101", "果汁"));
  EXPECT_EQ(prompt.last(), C::kMinorAdded);

  list = c.list(true);
  // lbidname is the number followed directly by the name, with no separator, for minor and major
  // rows alike.
  EXPECT_EQ(list.value(rowOf(list, "0101"), "lbidname").toString(), "0101果汁");
  EXPECT_EQ(list.value(rowOf(list, "01"), "lbidname").toString(), "01饮料");
  // Selecting the minor 0101 as a parent is refused with kMinorUnderMinor, so a minor cannot take
  // minors of its own.
  EXPECT_FALSE(c.mayAddMinor(list, rowOf(list, "0101")));
  EXPECT_EQ(prompt.last(), C::kMinorUnderMinor);
  // An empty list with row -1, as when nothing has been opened, is refused with kNotOpen.
  EXPECT_FALSE(c.mayAddMinor(RowSet(), -1));
  EXPECT_EQ(prompt.last(), C::kNotOpen);

  // The tree labels its nodes from the named column; 0101 ends up as the only child of 01, and 01
  // is the only root.
  const QList<CategoryNode> tree = C::tree(list, "lbidname");
  ASSERT_EQ(tree.size(), 1);
  EXPECT_EQ(tree[0].text, "01饮料");
  ASSERT_EQ(tree[0].children.size(), 1);
  EXPECT_EQ(tree[0].children[0].text, "0101果汁");
}

TEST_P(CategoryTreeTest, BlankNumberOrNameIsRefusedAndADuplicateFailsAtTheDatabase) {
  C c = logic();
  // A whitespace-only number and a whitespace-only name are each refused with kEmpty.
  for (const auto& [id, name] : QList<QPair<QString, QString>>{{"  ", "饮料"}, {"01", "  "}}) {
    EXPECT_FALSE(c.addMajor(id, name));
    EXPECT_EQ(prompt.last(), C::kEmpty);
  }
  ASSERT_TRUE(c.addMajor("01", "饮料"));
  // The second 01 is refused by the database, not by a logic message: it shows up once in
  // prompt.dbErrors, and the first name stays.
  EXPECT_FALSE(c.addMajor("01", "食品"));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
  EXPECT_EQ(db().scalar("SELECT lbname FROM lbzl WHERE lbid = '01'").toString(), "饮料");
}

TEST_P(CategoryTreeTest, StoppedCategoryIsMarkedAndLeavesThePickerAndTheShortList) {
  C c = logic();
  ASSERT_TRUE(c.addMajor("01", "饮料"));
  ASSERT_TRUE(c.addMajor("02", "食品"));
  ASSERT_TRUE(c.addMinor("01", "0101", "果汁"));

  // nameForStopped appends the [停用] mark when stopping and strips it when called with false, so
  // the two calls undo each other.
  const QString stopped = C::nameForStopped("饮料", true);
  EXPECT_EQ(stopped, "饮料[停用]");
  EXPECT_EQ(C::nameForStopped(stopped, false), "饮料");
  // The marked name and the stopped flag are saved together in one edit.
  ASSERT_TRUE(c.edit("01", stopped, true));
  EXPECT_EQ(prompt.last(), C::kChanged);

  const RowSet all = c.list(true);
  EXPECT_EQ(all.value(rowOf(all, "01"), "lbname").toString(), "饮料[停用]");
  // list(false) and pickerList both leave out stopped 01, while list(true) keeps it under its
  // marked name.
  const RowSet active = c.list(false);
  EXPECT_EQ(rowOf(active, "01"), -1);
  const RowSet picker = c.pickerList();
  EXPECT_EQ(rowOf(picker, "01"), -1);
  // The minor category of the stopped one stays pickable, as a root of its own.
  const QList<CategoryNode> tree = C::tree(picker, "lbname");
  // With its major hidden, the minor 0101 appears as a root beside 02, and the roots come in the
  // order 食品 then 果汁.
  QStringList roots;
  for (const CategoryNode& n : tree) roots << n.text;
  EXPECT_EQ(roots, (QStringList{"食品", "果汁"}));
}

TEST_P(CategoryTreeTest, ExportWritesEveryCategoryInGbkWithCrLf) {
  C c = logic();
  ASSERT_TRUE(c.addMajor("02", "食品"));
  ASSERT_TRUE(c.addMajor("01", "饮料"));
  // 02 is stopped here, so the list(false) passed below lacks it.
  ASSERT_TRUE(c.edit("02", "食品[停用]", true));
  QTemporaryDir dir;
  // The chosen path has no extension; .txt is added, and the kExported message carries the full
  // file name.
  const QString chosen = dir.filePath("lb");
  ASSERT_TRUE(c.exportText(c.list(false), chosen));
  EXPECT_EQ(prompt.last(), C::kExported + chosen + ".txt");
  QFile f(chosen + ".txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The list given lacks stopped 02, yet the file holds it: the export writes every category,
  // ordered by number, each as number, tab and name in GBK, with CRLF after every line including
  // the last.
  EXPECT_EQ(f.readAll(), toGbk("01\t饮料") + "\r\n" + toGbk("02\t食品[停用]") + "\r\n");

  // An empty list is refused with kNoData.
  EXPECT_FALSE(c.exportText(RowSet(), chosen));
  EXPECT_EQ(prompt.last(), C::kNoData);
}

KELVO_DB_TEST(CategoryTreeTest);
