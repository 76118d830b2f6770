// Printing entry points, the preview, the template window and the designer.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "backoffice/ui/TFormEditReport.h"
#include "backoffice/ui/TFormReportDesign.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ReportPrint.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/ReportDesigner.h"
#include "foundation/ui/ReportPreview.h"
#include "foundation/ui/TFormSJDW.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

// While alive, it captures every preview's document and title instead of showing them. Its
// destructor resets both the preview runner and the text asker, so a test that stops early does
// not leave its hooks to the next one.
struct Previews {
  Previews() {
    setPreviewRunner([this](const report::Document& doc, const QString& title, QWidget*) {
      docs << doc;
      titles << title;
    });
  }
  ~Previews() {
    setPreviewRunner(nullptr);
    setTextAsker(nullptr);
  }
  QList<report::Document> docs;
  QStringList titles;
};

class ReportWindowsTest : public test::DbTest {
protected:
  QByteArray stored(const QString& name) { return storedTemplate(db(), name).value_or("<none>"); }
};

TEST_P(ReportWindowsTest, PrintReportRefusesOrPreviews) {
  Previews previews;
  // An empty row set is refused with kPrintRefused, and nothing is previewed.
  EXPECT_FALSE(PrintReport(nullptr, db(), prompt, RowSet(), "CGJH"));
  EXPECT_EQ(prompt.messages, QStringList{kPrintRefused});
  EXPECT_TRUE(previews.docs.isEmpty());

  const RowSet rows({"bm", "pm", "sl", "jj", "xj"}, {{"A", QStringLiteral("矿泉水"), 2, 1.5, 3.0},
                                                     {"B", QStringLiteral("面包"), 1, 4.0, 4.0}});
  // The extra named value fills the amount in words. 3.00 + 4.00 gives the 7.00 on the bill.
  EXPECT_TRUE(PrintReport(nullptr, db(), prompt, rows, "CGJH", {{"memo_rmb", QStringLiteral("柒圆整")}}));
  ASSERT_EQ(previews.docs.size(), 1);
  EXPECT_EQ(previews.titles[0], QStringLiteral("采购进货单"));
  const QStringList texts = previews.docs[0].texts();
  for (const char* s : {"矿泉水", "面包", "合计金额（大写）：柒圆整", "小写：￥7.00"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(s))) << s;
}

TEST_P(ReportWindowsTest, GoodsLabelsAskAndPreview) {
  db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('A', '6901234567892', '矿泉水', 2)");
  Previews previews;
  QStringList asked;
  QString answer = "3";
  // Stands in for the quantity question and records its caption and label, trailing spaces
  // included.
  setTextAsker([&](QWidget*, const QString& caption, const QString& label) -> std::optional<QString> {
    asked << caption << label;
    return answer;
  });
  EXPECT_TRUE(PrintGoodsLabels(nullptr, db(), prompt, "A"));
  EXPECT_EQ(asked, (QStringList{"请输入打印数量  ", "数量  "}));
  ASSERT_EQ(previews.docs.size(), 1);
  // Three labels are asked for and come out as three pages.
  EXPECT_EQ(previews.docs[0].pages.size(), 3);
  answer = "0";
  // An answer of 0 is refused with a message, and nothing new is previewed.
  EXPECT_FALSE(PrintGoodsLabels(nullptr, db(), prompt, "A"));
  EXPECT_EQ(prompt.messages, QStringList{"数量必须大于等于0"});
  EXPECT_EQ(previews.docs.size(), 1);
}

TEST_P(ReportWindowsTest, TemplateWindowAddEditDelete) {
  TFormReportDesign w(session, prompt, nullptr);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("报表设置"));
  for (const char* n : {"DBGridEh1", "dbedtReportName", "btn_add", "btn_edit", "btn_delete", "btn_refresh", "btn_close"})
    EXPECT_TRUE(w.findChild<QWidget*>(n)) << n;
  // The grid starts with exactly the default reports.
  EXPECT_EQ(w.DBGridEh1->data().rowCount(), report::defaultReportNames().size());
  QStringList menu;
  for (QAction* a : w.PopupMenu1->actions()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{"编辑报表", "导出报表"}));

  QString typedName, typedRemark;
  // Replaces the modal run of the name dialog: it fills in the fields, confirms and returns the
  // result. A null typedName leaves the name field as the dialog filled it.
  w.runDialog = [&](QDialog& d) {
    auto& dlg = dynamic_cast<TFormEditReport&>(d);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("编辑报表名称"));
    if (!typedName.isNull()) dlg.edt_ReportName->setText(typedName);
    dlg.edt_Remark->setText(typedRemark);
    dlg.confirm();
    return dlg.result();
  };
  // A name of only a space counts as empty and is refused.
  typedName = " ";
  w.addReport();
  EXPECT_EQ(prompt.messages, QStringList{"报表名称不能为空"});
  typedName = "MYLIST";
  typedRemark = QStringLiteral("我的清单");
  w.addReport();
  EXPECT_EQ(w.dbedtReportName->text(), "MYLIST");
  EXPECT_EQ(stored("MYLIST"), report::emptyTemplate());  // report/Untitled.frf

  typedName = QString();
  typedRemark = QStringLiteral("改过的备注");
  w.editReport();
  EXPECT_EQ(w.logic().remarkAt(w.currentRow()), QStringLiteral("改过的备注"));
  EXPECT_EQ(w.dbedtReportName->text(), "MYLIST");

  // Deleting asks for confirmation, answered yes here.
  prompt.answers = {true};
  w.deleteReport();
  EXPECT_EQ(stored("MYLIST"), "<none>");
  EXPECT_EQ(w.DBGridEh1->data().rowCount(), report::defaultReportNames().size());
}

TEST_P(ReportWindowsTest, DesignerSavesOnlyOnSave) {
  TFormReportDesign w(session, prompt, nullptr);
  int row = -1;
  for (int r = 0; r < w.DBGridEh1->data().rowCount(); ++r)
    if (w.logic().nameAt(r) == "CGJH") row = r;
  ASSERT_GE(row, 0);
  w.DBGridEh1->setCurrentRow(row);
  const QByteArray before = stored("CGJH");
  bool doSave = false;
  // The designer is always closed with Rejected, so only an explicit save() writes the template.
  // Marked changes stay pending otherwise.
  w.runDialog = [&](QDialog& d) {
    auto& designer = dynamic_cast<ReportDesigner&>(d);
    EXPECT_GE(designer.previewPageCount(), 1);
    designer.editTemplate().title = QStringLiteral("进货单（新）");
    designer.markModified();
    if (doSave) {
      EXPECT_TRUE(designer.save());
    }
    EXPECT_EQ(designer.isModified(), !doSave);
    return int(QDialog::Rejected);  // closed
  };
  w.designReport();
  EXPECT_EQ(stored("CGJH"), before);
  doSave = true;
  w.designReport();
  EXPECT_EQ(report::parse(stored("CGJH"))->title, QStringLiteral("进货单（新）"));

  QTemporaryDir dir;
  // The path is given without an extension; the export adds ".frf".
  w.askExportFile = [&] { return dir.filePath("cgjh"); };
  w.exportReport();
  QFile f(dir.filePath("cgjh.frf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), stored("CGJH"));
}

KELVO_DB_TEST(ReportWindowsTest);

TEST(ReportDesigner, EditsStructureAndSource) {
  int saves = 0;
  // The save callback only counts its calls and reports success.
  ReportDesigner d(*report::parse(report::defaultReport("SPZL")), "SPZL", [&](const QByteArray&) { return ++saves, true; });
  const int bands = int(d.currentTemplate().bands.size());
  d.addBand(report::Band::Type::Summary);
  ASSERT_EQ(d.currentTemplate().bands.size(), bands + 1);
  EXPECT_EQ(d.currentTemplate().bands[2].type, report::Band::Type::Summary);  // title, detail, summary, footer
  d.addObject(report::Object::Type::Text);
  EXPECT_EQ(d.currentTemplate().bands[2].objects.size(), 1);
  d.addColumn();
  // The SPZL template's detail band has 9 columns; one more makes 10.
  EXPECT_EQ(d.currentTemplate().band(report::Band::Type::Detail)->columns.size(), 10);
  d.removeSelected();
  EXPECT_EQ(d.currentTemplate().band(report::Band::Type::Detail)->columns.size(), 9);
  EXPECT_TRUE(d.isModified());
  QString error;
  // Source that fails to parse is rejected, and an error text is set.
  EXPECT_FALSE(d.setSource("{broken", &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(d.setSource(report::defaultReport("TMDY")));
  // Replacing the source with the TMDY template turns it into a labels template.
  EXPECT_TRUE(d.currentTemplate().isLabels());
  // Edits alone write nothing; saving once calls the callback once and clears the modified flag.
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(d.save());
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(d.isModified());
}

TEST(ReportPreview, PagesAndZoom) {
  report::Document doc;
  for (int i = 0; i < 3; ++i) doc.pages << report::PageLayout{QSizeF(210, 297), {}};
  ReportPreview p(doc, "T");
  EXPECT_EQ(p.pageCount(), 3);
  // Page numbers outside the document are clamped: 7 goes to the last page, 2, and -1 to the
  // first, 0.
  p.showPage(7);
  EXPECT_EQ(p.currentPage(), 2);
  p.showPage(-1);
  EXPECT_EQ(p.currentPage(), 0);
  p.setZoom(1.5);
  EXPECT_DOUBLE_EQ(p.zoom(), 1.5);
}

TEST(ReportPreview, OpensAtTheWidthItSaysItFits) {
  report::Document doc;
  doc.pages << report::PageLayout{QSizeF(210, 297), {}};
  ReportPreview p(doc, "T");
  p.resize(900, 700);
  p.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
  auto* zoom = p.findChild<QComboBox*>("cbb_zoom");
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->currentText(), QStringLiteral("适合宽度"));
  auto* scroll = p.findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // The page fills the width of the area, not a thumbnail, and never needs a sideways scroll.
  EXPECT_GT(p.shownPageSize().width(), scroll->viewport()->width() * 8 / 10) << p.shownPageSize().width();
  EXPECT_LE(p.shownPageSize().width(), scroll->viewport()->width());
  p.resize(1200, 700);
  QApplication::processEvents();
  EXPECT_GT(p.shownPageSize().width(), 1000);  // follows the window
  zoom->setCurrentIndex(zoom->findText("50%"));
  // An A4 page is 210 mm, which at 96 dpi is about 793.7 px. At 50% that is about 396.9 px, within
  // one pixel.
  EXPECT_NEAR(p.shownPageSize().width(), 210 / 25.4 * 96 * 0.5, 1.0);
}

TEST(LocateGoods, MovesTheGridToTheBarcode) {
  DataGrid grid;
  grid.setColumns({GridColumn{"bm", "编码"}, GridColumn{"tm", "条码"}});
  grid.setData(RowSet({"bm", "tm"}, {{"1", "A"}, {"2", "B"}, {"3", "C"}}));
  grid.setCurrentRow(0);
  // Answers the locate dialog with " c ". The grid moves to row 2, whose barcode is C, so the
  // spaces and the lower case do not stop the match.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TFormSJDW*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("数据定位"));
    dlg->edt_tm->setText(" c ");
    dlg->btn_ok->click();
  });
  EXPECT_TRUE(LocateGoods(grid));
  EXPECT_EQ(grid.currentRow(), 2);
}

}  // namespace
