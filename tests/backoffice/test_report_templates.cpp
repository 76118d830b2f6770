// The template window's logic: add, remark, delete, design save, export, preview data.
#include "backoffice/ReportTemplates.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ReportPrint.h"
#include "foundation/ReportRender.h"
#include "foundation/ReportSample.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

class ReportTemplatesTest : public test::DbTest {
protected:
  // Scans the displayed rows by nameAt and gives -1 when the name is absent, which the delete test
  // checks for.
  int rowOf(ReportTemplates& t, const QString& name) {
    for (int r = 0; r < t.rows().rowCount(); ++r)
      if (t.nameAt(r) == name) return r;
    return -1;
  }
  QByteArray stored(const QString& name) { return storedTemplate(db(), name).value_or("<none>"); }
};

TEST_P(ReportTemplatesTest, AddRefusesEmptyNamesAndDuplicates) {
  ReportTemplates t(db(), prompt);
  EXPECT_FALSE(t.add("  ", "x", report::emptyTemplate()));
  EXPECT_EQ(prompt.messages, QStringList{"报表名称不能为空"});
  // Name and remark are trimmed before storing, so ' MYLIST ' is found as MYLIST and the remark
  // loses its spaces.
  ASSERT_TRUE(t.add(" MYLIST ", " 我的清单 ", report::emptyTemplate()));
  const int row = rowOf(t, "MYLIST");
  ASSERT_GE(row, 0);
  EXPECT_EQ(t.remarkAt(row), QStringLiteral("我的清单"));
  EXPECT_EQ(stored("MYLIST"), report::emptyTemplate());
  EXPECT_FALSE(t.add("mylist", "", report::emptyTemplate()));  // names compare without case
  // The duplicate is refused by the database and shows up as one database error, not as a prompt
  // message.
  EXPECT_EQ(prompt.dbErrors.size(), 1);
}

TEST_P(ReportTemplatesTest, NoCurrentRowMessages) {
  ReportTemplates t(db(), prompt);
  t.reload();
  // Each action without a valid row stops with its own message and asks nothing. The export index
  // equals rowCount, one past the last row.
  EXPECT_FALSE(t.canEdit(-1));
  EXPECT_FALSE(t.remove(-1));
  EXPECT_FALSE(t.forDesign(-1));
  EXPECT_FALSE(t.forExport(t.rows().rowCount()));
  EXPECT_EQ(prompt.messages, (QStringList{"请先选中报表", "请先选中报表", "结录集还没打开，不能编辑！",
                                          "数据集尚未打开或为空，不能打印"}));
  EXPECT_TRUE(prompt.questions.isEmpty());
}

TEST_P(ReportTemplatesTest, RemarkDeleteAndExport) {
  ReportTemplates t(db(), prompt);
  t.reload();
  // The remark is trimmed on save, as it is in add.
  ASSERT_TRUE(t.editRemark("CGJH", QStringLiteral(" 进货单 ")));
  EXPECT_EQ(t.remarkAt(rowOf(t, "CGJH")), QStringLiteral("进货单"));

  // Declining the question keeps the stored template; accepting removes it from the store and from
  // rows().
  prompt.answers = {false};
  EXPECT_FALSE(t.remove(rowOf(t, "CGJH")));
  EXPECT_EQ(prompt.questions, QStringList{"你确定要删除这个报表吗？"});
  EXPECT_NE(stored("CGJH"), "<none>");
  prompt.answers = {true};
  EXPECT_TRUE(t.remove(rowOf(t, "CGJH")));
  EXPECT_EQ(stored("CGJH"), "<none>");
  EXPECT_EQ(rowOf(t, "CGJH"), -1);

  // A template that was never designed exports as its default bytes.
  EXPECT_EQ(*t.forExport(rowOf(t, "TMDY")), report::defaultReport("TMDY"));
  // The .frf extension is added only when it is missing, and an upper-case .FRF counts as present.
  EXPECT_EQ(ReportTemplates::exportFileName("/tmp/a"), "/tmp/a.frf");
  EXPECT_EQ(ReportTemplates::exportFileName("/tmp/a.FRF"), "/tmp/a.FRF");
}

TEST_P(ReportTemplatesTest, DesignWritesOnlyTheSavedTemplate) {
  ReportTemplates t(db(), prompt);
  t.reload();
  // Design starts from the stored bytes, which for PFCH are still the default.
  const QByteArray before = *t.forDesign(rowOf(t, "PFCH"));
  EXPECT_EQ(before, report::defaultReport("PFCH"));
  auto changed = report::parse(before);
  ASSERT_TRUE(changed);
  changed->title = QStringLiteral("批发单（改）");
  ASSERT_TRUE(t.saveDesign("PFCH", report::serialize(*changed)));
  EXPECT_EQ(report::parse(stored("PFCH"))->title, QStringLiteral("批发单（改）"));
  // The neighbouring PFTH template is untouched by the save.
  EXPECT_EQ(stored("PFTH"), report::defaultReport("PFTH"));
}

TEST_P(ReportTemplatesTest, RealDataForABillAndSampleDataForAnyTemplate) {
  ReportTemplates t(db(), prompt);
  // With no purchase bill yet there is no real data to preview.
  EXPECT_FALSE(t.realData("CGJH"));  // no bill yet
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '华南食品')");
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '总仓')");
  db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('A', 't', '矿泉水', 2)");
  db().exec("INSERT INTO cgjhzd (dh, vid, ckid, createid, ctime) VALUES ('D1', 'V1', '01', 'ADMIN', :t)",
            {{"t", clock.now()}});
  db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, xj) VALUES ('D1', 'A', 1.5, 4, 6)");
  // Looked up by a lower-case name. The master row carries the vendor, warehouse and user names,
  // and memo_rmb matches the single line's xj of 6 (1.5 × 4).
  const auto d = t.realData("cgjh");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->master.value("vname").toString(), QStringLiteral("华南食品"));
  EXPECT_EQ(d->master.value("ckname").toString(), QStringLiteral("总仓"));
  EXPECT_EQ(d->master.value("username").toString(), QStringLiteral("管理员"));
  EXPECT_EQ(d->named.value("memo_rmb").toString(), QStringLiteral("陆圆整"));
  // The default CGJH layout, fed with that data, shows the vendor caption and the item name.
  const auto doc = report::layout(*report::parse(report::defaultReport("CGJH")), *d);
  EXPECT_TRUE(doc.texts().contains(QStringLiteral("供应商：华南食品")));
  EXPECT_TRUE(doc.texts().contains(QStringLiteral("矿泉水")));
  EXPECT_FALSE(t.realData("NOSUCH"));

  // Sample data builds three detail rows with the layout's detail columns, such as pm, but no
  // named values such as memo_rmb.
  const auto sample = report::sampleData(*report::parse(report::defaultReport("CGJH")), 3);
  EXPECT_EQ(sample.detail.rowCount(), 3);
  EXPECT_GE(sample.detail.columnIndex("pm"), 0);
  EXPECT_EQ(sample.detail.columnIndex("memo_rmb"), -1);
}

KELVO_DB_TEST(ReportTemplatesTest);

}  // namespace
