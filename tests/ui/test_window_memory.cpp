#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "foundation/ui/OperatorBox.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/QueryWindow.h"
#include "foundation/ui/WindowMemory.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using ui::WindowMemory;

namespace {

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The memory of the test's own file, as a program starts it after the login.
struct Memory {
  Memory() {
    ui::rememberWindows(*qApp);
    file = dir.filePath(WindowMemory::kFileName);
  }
  ~Memory() { WindowMemory::shared().stop(); }
  void as(const QString& user) { WindowMemory::shared().start(file, user); }
  QTemporaryDir dir;
  QString file;
};

// A window of the program's own, opened at its default size.
std::unique_ptr<QDialog> probe() {
  auto d = std::make_unique<QDialog>();
  d->setObjectName(QStringLiteral("TFormProbe"));
  d->resize(300, 200);
  return d;
}

const QRect kMoved(100, 120, 520, 360);

}  // namespace

// User A moves, resizes or maximises a window and closes it; it opens so again for A only.
TEST(WindowMemory, AWindowOpensWhereItsUserLeftIt) {
  struct Case {
    const char* name;
    QRect left;       // where A left it
    bool maximised;
    const char* reopenAs;
    bool restored;
  } cases[] = {
      {"moved and resized", kMoved, false, "A", true},
      {"on the second screen", QRect(1100, 40, 600, 400), false, "A", true},
      {"maximised", kMoved, true, "A", true},
      {"another user", kMoved, false, "B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory;
    memory.as("A");
    {
      auto d = probe();
      d->show();
      settle();
      d->setGeometry(c.left);
      if (c.maximised) d->showMaximized();
      settle();
      d->close();
    }
    memory.as(c.reopenAs);
    auto again = probe();
    again->show();
    settle();
    EXPECT_EQ(again->isMaximized(), c.maximised && c.restored);
    if (c.maximised && c.restored) continue;
    if (c.restored) EXPECT_EQ(again->geometry(), c.left);
    else EXPECT_EQ(again->size(), QSize(300, 200));
  }
}

// What the file says is checked: a place off every screen of this machine, a window larger
// than any of them, text that is no place and a file that is not ours leave the default.
TEST(WindowMemory, OnlyAPlaceOnAScreenIsUsed) {
  struct Case {
    const char* name;
    QByteArray file;
    bool restored;
  } cases[] = {
      {"on the first screen", "[kelvo_ui_tests A]\nTFormProbe.place=100,120,520,360\n", true},
      {"on a screen gone since", "[kelvo_ui_tests A]\nTFormProbe.place=5000,120,520,360\n", false},
      {"larger than every screen", "[kelvo_ui_tests A]\nTFormProbe.place=0,0,3000,2000\n", false},
      {"not a place", "[kelvo_ui_tests A]\nTFormProbe.place=100,x,520\n", false},
      {"not our file", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory;
    QFile f(memory.file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(c.file).replace("kelvo_ui_tests", QCoreApplication::applicationName().toUtf8()));
    f.close();
    memory.as("A");
    auto d = probe();
    d->show();
    settle();
    EXPECT_EQ(d->geometry() == kMoved, c.restored);
    if (!c.restored) EXPECT_EQ(d->size(), QSize(300, 200));
  }
}

class WindowMemoryListTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO spzl (bm, pm) VALUES ('100000', '可乐'), ('100001', '雪碧')");
    db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES ('A', :a, 1)",
              {{"a", QDateTime(QDate(2026, 12, 12), QTime(8, 0))}});
    db().exec("INSERT INTO cgjhdetail (dh, bm, sl, xj) VALUES ('A', '100000', 2, 6), ('A', '100001', 1, 2.5)");
  }
  static QueryDefinition summary(bool onDemand) {
    QueryDefinition d;
    d.select = "SELECT cd.bm, spzl.pm, SUM(cd.sl) AS sl, SUM(cd.xj) AS xj FROM cgjhdetail cd "
               "LEFT OUTER JOIN cgjhzd cz ON cd.dh = cz.dh LEFT OUTER JOIN spzl ON cd.bm = spzl.bm";
    d.where = {"cz.inure = 1"};
    d.dateColumn = "cz.ctime";
    d.tail = "GROUP BY cd.bm, spzl.pm ORDER BY cd.bm";
    d.bar = SearchBar({{"所有", {}}, {"编码", "cd.bm"}, {"数量", "cd.sl", SearchField::Kind::Number}});
    if (onDemand) d.pageKey = {{"cd.bm", "bm"}};
    return d;
  }
  static QueryWindowSpec spec(bool withAmount = true) {
    using F = GridColumn::Format;
    using Foot = GridColumn::Footer;
    QList<GridColumn> columns{{"bm", "编码", F::Text, Foot::Count}, {"pm", "名称"}, {"sl", "数量", F::Quantity, Foot::Sum}};
    if (withAmount) columns << GridColumn{"xj", "小计", F::Money, Foot::Sum};
    return {"TFormTEST", "测试汇总", columns, {}, -1};
  }
  // The shown place of a column and its width.
  static int place(QueryWindow& w, int column) { return w.grid()->view()->horizontalHeader()->visualIndex(column); }
  static int width(QueryWindow& w, int column) { return w.grid()->view()->columnWidth(column); }
  static void search(QueryWindow& w, const QString& condition, const QString& op, const QString& content) {
    w.conditionBox()->setCurrentText(condition);
    ui::chooseOperator(w.operatorBox(), op);
    w.contentBox()->setText(content);
  }
};

// A lays out the list's columns and searches; the list opens so again for A (without reading
// until asked, and then without fitting the columns again), not for B, and not for a list
// whose columns changed since. A search the list refuses is not kept.
TEST_P(WindowMemoryListTest, ColumnsAndSearchComeBackForTheirUserAndList) {
  for (const bool onDemand : {false, true}) {
    SCOPED_TRACE(onDemand ? "on demand" : "read whole");
    Memory memory;
    memory.as("A");
    {
      QueryWindow w(session, prompt, summary(onDemand), spec());
      w.show();
      search(w, "编码", "like", "1000%");
      w.refresh();
      ASSERT_EQ(w.grid()->rowCount(), 2);
      w.grid()->view()->setColumnWidth(1, 222);
      QHeaderView* header = w.grid()->view()->horizontalHeader();
      header->moveSection(place(w, 3), 0);  // 小计 first
      w.close();
    }
    {
      // Changed but refused ("数量" takes numbers): the search before stays.
      QueryWindow w(session, prompt, summary(onDemand), spec());
      w.show();
      search(w, "数量", "=", "abc");
      w.close();
    }
    struct Case {
      const char* name;
      const char* user;
      bool withAmount;
      bool columns, search;
    } cases[] = {
        {"the same user", "A", true, true, true},
        {"another user", "B", true, false, false},
        {"other columns", "A", false, false, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      memory.as(c.user);
      QueryWindow w(session, prompt, summary(onDemand), spec(c.withAmount));
      w.show();
      EXPECT_EQ(w.grid()->rowCount(), 0);  // nothing read by itself
      EXPECT_EQ(w.conditionBox()->currentText(), c.search ? "编码" : "");
      EXPECT_EQ(ui::chosenOperator(w.operatorBox()), c.search ? "like" : "=");
      EXPECT_EQ(w.contentBox()->text(), c.search ? "1000%" : "");
      EXPECT_EQ(w.contentBox()->isEnabled(), c.search);
      w.refresh();
      ASSERT_EQ(w.grid()->rowCount(), 2);
      EXPECT_EQ(width(w, 1) == 222, c.columns);
      if (c.withAmount) EXPECT_EQ(place(w, 3), c.columns ? 0 : 3);
      EXPECT_EQ(place(w, 0), c.columns ? 1 : 0);
    }
  }
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

// A file dialog starts where its user last chose a file with it; another user, a folder gone
// since or the folder of the embedded database start in the documents folder.
TEST_P(WindowMemoryListTest, FileDialogsStartInTheUsersLastFolderButNeverTheDatabases) {
  Memory memory;
  QTemporaryDir chosen, gone, till;
  // The folder of an embedded database this program has open: the shop's on SQLite, the
  // till's offline one beside a PostgreSQL shop.
  std::unique_ptr<Db> local;
  QString databaseFolder = QFileInfo(db().settings().database).absolutePath();
  if (db().engine() == Engine::PostgreSQL) {
    ConnectionSettings s;
    s.database = till.filePath(QStringLiteral("kelvo_local.db"));
    local = Db::open(s, QStringLiteral("till_local"));
    databaseFolder = till.path();
  }
  const QString goneFolder = gone.path();
  gone.remove();
  QFile picked(QDir(chosen.path()).filePath(QStringLiteral("货品.csv")));
  ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
  picked.close();

  memory.as("A");
  {
    auto d = files::create(nullptr, QStringLiteral("导入商品"), {}, QStringLiteral("表格 (*.csv)"));
    d->setFileMode(QFileDialog::ExistingFile);
    d->setDirectory(chosen.path());
    d->selectFile(picked.fileName());
    static_cast<QDialog*>(d.get())->accept();  // as its open button does
  }
  struct Case {
    const char* name;
    const char* user;
    QString remembered;  // written over what A chose; empty: as chosen
    QString starts;
  } cases[] = {
      {"the same user", "A", {}, chosen.path()},
      {"another user", "B", {}, files::startFolder()},
      {"a folder gone since", "A", goneFolder, files::startFolder()},
      {"the database's folder", "A", databaseFolder, files::startFolder()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory.as(c.user);
    if (!c.remembered.isEmpty()) WindowMemory::shared().setValue(QStringLiteral("folder.导入商品"), c.remembered);
    auto d = files::create(nullptr, QStringLiteral("导入商品"));
    EXPECT_EQ(QDir(d->directory()), QDir(c.starts));
  }
  // Nor does a dialog that was given the database's folder start there.
  memory.as("C");
  EXPECT_EQ(QDir(files::create(nullptr, QStringLiteral("更改皮肤"), databaseFolder)->directory()),
            QDir(files::startFolder()));
}

KELVO_DB_TEST(WindowMemoryListTest);
