#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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

// The database in the documents folder, the file to import beside it: the import's dialog
// lists that folder while another program (the sqlite3 shell, a second back office, a
// backup) reads the database, and what the import writes is still there after a restart.
TEST_P(GoodsImportWindowTest, GoodsImportedWhileAnotherProgramReadsSurviveARestart) {
  const bool embedded = GetParam() == Engine::SQLite;
  const bool shell = !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
  const QString folder = embedded ? QFileInfo(scratch->settings().database).absolutePath() : dir.path();
  const QString csv = QDir(folder).filePath(QStringLiteral("新商品.csv"));
  {
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("名称,售价,类别,供应商\n矿泉水,2,01,V1\n面包,5,01,V1\n酸奶,4.5,01,V1\n").toUtf8());
  }
  TFormImportGoods dlg(session, prompt);
  QString reader;
  bool loaded = false;  // outlives the handler: the model tells of later loads too
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    const auto neverLeftWaiting = qScopeGuard([dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    QObject::connect(model, &QFileSystemModel::directoryLoaded,
                     [&](const QString& path) { loaded = loaded || QDir(path) == QDir(folder); });
    dialog->setDirectory(folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
    // Every name with its type and icon, as the person sees the list.
    const QModelIndex root = model->index(folder);
    for (int r = 0; r < model->rowCount(root); ++r) {
      (void)model->data(model->index(r, 0, root), Qt::DecorationRole);
      (void)model->data(model->index(r, 2, root), Qt::DisplayRole);
    }
    QTest::qWait(300);
    if (embedded && shell) {
      QProcess p;
      p.start(QStringLiteral("sqlite3"), {scratch->settings().database, QStringLiteral("SELECT count(*) FROM spzl;")});
      p.waitForFinished(10000);
      reader = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Typed into the name box, as selectFile leaves a focused box alone.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QFileInfo(csv).fileName());
    QMetaObject::invokeMethod(dialog, "accept");
  });
  dlg.findChild<QPushButton*>("btn_file")->click();
  ASSERT_EQ(QDir::fromNativeSeparators(dlg.findChild<QLineEdit*>("edt_file")->text()), csv);
  if (embedded && shell) {
    EXPECT_EQ(reader, "3");
  }
  dlg.importRows();
  EXPECT_EQ(dlg.lastResult().added, 3);

  session.con1.reset();  // the back office closes; it starts again
  session.con1 = scratch->connectAgain(QStringLiteral("restarted"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spzl").toInt(), 6);
  if (embedded) {
    EXPECT_EQ(db().scalar("PRAGMA integrity_check").toString(), "ok");
  }
}

// A hostile or broken file is refused with the file's name and the reason; the window stays
// as it was and still opens a good file.
TEST_P(GoodsImportWindowTest, AnUnreadableFileIsAMessageAndTheWindowStays) {
  const QString bad = dir.filePath("坏.xlsx");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK not a workbook");
  }
  const QString good = dir.filePath("好.csv");
  {
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("名称,售价\n矿泉水,2\n").toUtf8());
  }
  TFormImportGoods dlg(session, prompt);
  ASSERT_TRUE(dlg.openFile(good));
  EXPECT_FALSE(dlg.openFile(bad));
  EXPECT_TRUE(prompt.last().contains(QStringLiteral("坏.xlsx"))) << prompt.last().toStdString();
  EXPECT_TRUE(dlg.findChild<QPushButton*>("btn_import")->isEnabled());
  EXPECT_TRUE(dlg.findChild<QLineEdit*>("edt_file")->text().endsWith(QStringLiteral("好.csv")));
}

KELVO_DB_TEST(GoodsImportWindowTest);

// The outcome's message stands alone: while the person reads it (longer than the progress
// window's minimum duration), the progress window is not shown over it — whether every row
// was refused (nothing to write) or some were written.
TEST_P(GoodsImportWindowTest, TheProgressWindowGivesWayToTheOutcome) {
  struct Watching : ScriptedPrompt {
    QWidget* window = nullptr;
    QStringList seen;
    void inform(const QString& text, const QString& caption = {}) override {
      ScriptedPrompt::inform(text, caption);
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
      auto* progress = window->findChild<QWidget*>("dlg_progress");
      seen << (progress && progress->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
  } watching;
  const QString path = dir.filePath("new.csv");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("编码,名称,售价,类别编号,供应商\n200001,咖啡,20,,\n200002,茶,8,01,V1\n").toUtf8());
  }
  TFormImportGoods dlg(session, watching);
  watching.window = &dlg;
  dlg.show();
  ASSERT_TRUE(dlg.openFile(path));
  dlg.importRows();  // one row taken, one refused
  EXPECT_EQ(dlg.lastResult().added, 1);
  dlg.importRows();  // both refused now: nothing to write
  EXPECT_EQ(dlg.lastResult().added, 0);
  EXPECT_EQ(watching.seen, (QStringList{"hidden", "hidden"}));
}
