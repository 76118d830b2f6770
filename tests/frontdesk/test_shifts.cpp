/*
 * Tests ShiftLogic's shift cycle (open, pay in and out, count, close and correct) and how sales,
 * till events, the daily closing and the offline upload relate to a shift. addSale writes paid
 * sales straight into a sales table, with their salepay rows, so that figures and the Z report can
 * be checked against sums worked out by hand. The assertions read the shift, shiftevent and
 * shiftcount tables and the scripted prompt. Two tests use a second connection or a child process
 * to show what the database itself keeps when two screens race or a closing does not finish.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include "analysis/DailyClosing.h"
#include "foundation/SysPara.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/SaleLogic.h"
#include "frontdesk/ShiftLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Dereferences Money::parse's result without a check, so only literals it accepts may be passed.
Money m(const char* s) {
  return *Money::parse(s);
}

// One salepay row of a test sale: a tender code and an amount literal.
struct Pay {
  const char* tender;
  const char* amount;
};

// A paid sale as the checkout writes it: the header with its shift and one row per payment
// (cash rows hold what was tendered, the change is the header's zhaohui).
void addSale(Db& db, const QString& table, const QString& dh, const QString& shiftId,
             const char* shishou, const char* youhui, const char* zhaohui, const QList<Pay>& pays,
             int js = 1) {
  // Tender 01 adds to shoukuan, 03 adds to vipxf, and any other code adds to shuaka, so the header
  // totals agree with the salepay rows. For example, {{"01","20"},{"05","40"}} gives shoukuan 20
  // and shuaka 40.
  Money shoukuan, shuaka, vipxf;
  for (const Pay& p : pays) {
    const QString t = p.tender;
    (t == u"01" ? shoukuan : t == u"03" ? vipxf : shuaka) += m(p.amount);
  }
  // yingshou is written as shishou + youhui. The cashier, warehouse and upload flag are fixed, and
  // js defaults to 1; the tests pass 2 for a held sale.
  db.exec(QStringLiteral("INSERT INTO %1 (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou, "
                         "youhui, shoukuan, "
                         "zhaohui, shuaka, vipxf, upload, shiftid) VALUES (:dh, :d, :t, '1001', "
                         "'02', :js, :ys, :ss, "
                         ":yh, :sk, :zh, :sh, :vx, 1, :shift)")
              .arg(table),
          {{"dh", dh},
           {"d", QDateTime(QDate(2026, 12, 12), QTime(0, 0))},
           {"t", QDateTime(QDate(2026, 12, 12), QTime(10, 0))},
           {"js", js},
           {"ys", db.money(m(shishou) + m(youhui))},
           {"ss", db.money(m(shishou))},
           {"yh", db.money(m(youhui))},
           {"sk", db.money(shoukuan)},
           {"zh", db.money(m(zhaohui))},
           {"sh", db.money(shuaka)},
           {"vx", db.money(vipxf)},
           {"shift", shiftId}});
  // The salepay rows are numbered 1, 2, … in the order the pays are given.
  int seq = 0;
  for (const Pay& p : pays)
    db.exec(
        QStringLiteral("INSERT INTO salepay (dh, seq, tender, amount) VALUES (:dh, :s, :t, :a)"),
        {{"dh", dh}, {"s", ++seq}, {"t", QString(p.tender)}, {"a", db.money(m(p.amount))}});
}

// Formats a stored amount with two decimals, the form used by the expected strings.
QString money(const QVariant& v) {
  return Money::fromVariant(v).toString(2);
}

// The report's lines as read, spacing aside.
QStringList lines(const QString& report) {
  // Simplifying each line collapses runs of spaces, so an expected line such as "现金 应有 328.30"
  // matches whatever padding the report uses.
  QStringList out;
  for (const QString& l : report.split(u'\n')) out << l.simplified();
  return out;
}
}  // namespace

class ShiftTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skipped run seeds nothing.
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员";
    session.TillWarehouseId = "02";
    session.LoginDate = QDate(2026, 12, 12);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, sj, hyj, jj) VALUES ('100001', '6901', '可乐', 3, 3, 2)");
  }
  // Writes a system parameter with an empty last argument.
  void setPara(const char* name, const char* value) { SetSysPara(db(), name, value, {}); }
  // Opens a shift through a ShiftLogic of its own and returns the new id. The id is empty when the
  // open is refused.
  QString openShift(const char* openFloat) {
    ShiftLogic logic(session, prompt);
    return logic.open(m(openFloat));
  }
};

TEST_P(ShiftTest, OpenPayInAndOutCloseThenCorrect) {
  ShiftLogic logic(session, prompt);
  // Before any shift has closed, there is no float to carry, so the value is zero.
  EXPECT_EQ(logic.carriedFloat(), Money());
  const QString id = logic.open(m("200"));
  ASSERT_FALSE(id.isEmpty());
  // Numbered as a sale is: working date, machine, time.
  EXPECT_TRUE(id.startsWith("2026121201")) << id.toStdString();
  EXPECT_EQ(prompt.messages, QStringList{shift::kOpened.arg(id)});
  // One open shift per till.
  prompt.clear();
  // A second open on the same till returns an empty id and names the shift that is already open.
  EXPECT_TRUE(logic.open(m("50")).isEmpty());
  EXPECT_EQ(prompt.messages, QStringList{shift::kAlreadyOpen.arg(id)});

  // Paid in and out: a positive amount and a reason, or a message and nothing stored.
  struct Case {
    bool in;
    const char* amount;
    const char* reason;
    QString refusal;
  };
  // A zero or negative amount gets kAmountPositive, and a blank reason gets kChooseReason. Only
  // the first two cases store an event.
  const Case cases[] = {{true, "50", "补充零钱", {}},
                        {false, "20", "存入银行", {}},
                        {false, "0", "存入银行", shift::kAmountPositive},
                        {true, "-5", "补充零钱", shift::kAmountPositive},
                        {true, "5", " ", shift::kChooseReason}};
  for (const Case& c : cases) {
    prompt.clear();
    EXPECT_EQ(logic.payInOut(c.in, m(c.amount), c.reason), c.refusal.isEmpty()) << c.amount;
    EXPECT_EQ(prompt.messages, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
  }
  const RowSet ev =
      db().readAll("SELECT seq, kind, tender, amount, reason, userid FROM shiftevent ORDER BY seq");
  ASSERT_EQ(ev.rowCount(), 2);
  EXPECT_EQ(ev.value(0, "kind").toString(), shift::kind::PaidIn);
  EXPECT_EQ(money(ev.value(0, "amount")), "50.00");
  EXPECT_EQ(ev.value(1, "kind").toString(), shift::kind::PaidOut);
  // The paid-out amount is stored negative and on tender 01.
  EXPECT_EQ(money(ev.value(1, "amount")), "-20.00");
  EXPECT_EQ(ev.value(1, "reason").toString(), "存入银行");
  EXPECT_EQ(ev.value(1, "tender").toString(), "01");

  // Handover with the drawer right: 200 + 50 - 20.
  const auto figs = logic.figures();
  ASSERT_FALSE(figs.isEmpty());
  EXPECT_EQ(figs[0].tender, "01");
  // Expected cash is 230: the float of 200, plus 50 paid in, minus 20 paid out.
  EXPECT_EQ(figs[0].expected, m("230"));
  prompt.clear();
  // Counted 230 with a denomination detail. The zero count in the list leaves no entry in the
  // stored detail text.
  ASSERT_TRUE(logic.close(id, {{"01", m("230"), shift::denominationDetail({2, 0, 1, 1})}}));
  auto head =
      db().first("SELECT status, closerid, zreport FROM shift WHERE shiftid = :id", {{"id", id}});
  EXPECT_EQ(head->value(0).toInt(), 1);
  EXPECT_EQ(head->value(1).toString(), "1001");
  // The report stored on the shift is the same text lastReport returns.
  EXPECT_EQ(head->value(2).toString(), logic.lastReport());
  auto cash = db().first(
      "SELECT expected, counted, diff, detail FROM shiftcount WHERE shiftid = :id AND tender = "
      "'01'",
      {{"id", id}});
  EXPECT_EQ(money(cash->value(0)), "230.00");
  EXPECT_EQ(money(cash->value(2)), "0.00");
  EXPECT_EQ(cash->value(3).toString(), QStringLiteral("100×2 20×1 10×1"));
  EXPECT_TRUE(logic.current().isEmpty());

  // Closed, the shift takes nothing more: till events go nowhere, a correction is a new row.
  shift::recordEvent(session, db(), shift::kind::Drawer);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shiftevent").toInt(), 2);
  // A correction on the closed shift adds its own event row and rewrites zreport, which again
  // equals lastReport.
  EXPECT_TRUE(logic.correct(id, "01", m("-5"), "点错"));
  EXPECT_EQ(money(db().scalar("SELECT amount FROM shiftevent WHERE kind = 'correction'")), "-5.00");
  EXPECT_EQ(db().scalar("SELECT zreport FROM shift WHERE shiftid = :id", {{"id", id}}).toString(),
            logic.lastReport());
  // The next shift may take the float over.
  EXPECT_EQ(logic.carriedFloat(), m("200"));
}

// Two screens of one till opening at the same moment: the database keeps one open shift a
// till; an open shift an offline till uploaded stays apart.
TEST_P(ShiftTest, TheDatabaseKeepsOneOpenShiftATill) {
  const QString id = openShift("100");
  ASSERT_FALSE(id.isEmpty());
  auto insert = [&](const char* shiftId, int upload) {
    db().exec("INSERT INTO shift (shiftid, machineno, syyid, openfloat, status, upload) "
              "VALUES (:id, :m, '1001', 0, 0, :up)",
              {{"id", QString::fromLatin1(shiftId)}, {"m", session.MachineNo}, {"up", upload}});
  };
  // A raw insert of a second open shift with upload 1 for the same machine is rejected by the
  // database with DbError. One with upload 2 goes in, and still only one open upload-1 shift
  // exists.
  EXPECT_THROW(insert("X1", 1), DbError);
  EXPECT_NO_THROW(insert("X2", 2));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shift WHERE status = 0 AND upload = 1").toInt(), 1);
}

TEST_P(ShiftTest, SellingNeedsAnOpenShiftUnlessTheShopOpensOneByItself) {
  // Without the automatic opening: "请先开班", and no sale is started.
  setPara("zdkb", "0");
  {
    SaleLogic sale(session, prompt);
    EXPECT_EQ(sale.enter("100001"), SaleLogic::EntryResult::Refused);
    EXPECT_EQ(prompt.messages, QStringList{shift::kOpenFirst});
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp").toInt(), 0);
    // Opening a shift after the refusal lets the same SaleLogic sell, and the header takes the new
    // shift's id.
    const QString id = openShift("100");
    ASSERT_EQ(sale.enter("100001"), SaleLogic::EntryResult::Added);
    EXPECT_EQ(db().scalar("SELECT shiftid FROM SaleMaster_temp").toString(), id);
    // What the till does besides selling goes to the shift with the sale.
    sale.enter("100001");
    sale.deleteCurrentLine();
    sale.receiptReprinted("X1");
    // openDrawer takes a callback, and the one here reports success.
    EXPECT_TRUE(sale.openDrawer([] { return true; }));
    EXPECT_EQ(
        db().readAll("SELECT kind FROM shiftevent WHERE shiftid = :id ORDER BY seq", {{"id", id}})
            .rowCount(),
        3);
    // The shift is closed with a count of 100. The open sale is then discarded, and a new entry is
    // refused again.
    ASSERT_TRUE(ShiftLogic(session, prompt).close(id, {{"01", m("100"), {}}}));
    prompt.clear();
    sale.discardOpenSale();
    EXPECT_EQ(sale.enter("100001"), SaleLogic::EntryResult::Refused);
    EXPECT_EQ(prompt.messages, QStringList{shift::kOpenFirst});
  }
  // With it (the shop's default), the first sale opens a shift with the float carried over.
  setPara("zdkb", "1");
  prompt.clear();
  // With zdkb 1, the first entry opens a shift by itself, with an openfloat of 100 carried from
  // the shift closed above, and shows no message.
  SaleLogic sale(session, prompt);
  ASSERT_EQ(sale.enter("100001"), SaleLogic::EntryResult::Added);
  const auto opened = db().first("SELECT shiftid, openfloat FROM shift WHERE status = 0");
  ASSERT_TRUE(opened);
  EXPECT_EQ(money(opened->value(1)), "100.00");
  EXPECT_EQ(db().scalar("SELECT shiftid FROM SaleMaster_temp WHERE dh = :dh", {{"dh", sale.dh()}})
                .toString(),
            opened->value(0).toString());
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_P(ShiftTest, BlindCountHidesExpectedAndAShortageIsStored) {
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('09', '收银')");
  // Purview 09 gives cashier 2001 qtyjs 0. With mdjb 1, that cashier's count is blind.
  db().exec("INSERT INTO qtqx (purviewid, dlsy, qtkb, qtyjs) VALUES ('09', 1, 1, 0)");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('2001', '小李', '09')");
  session.CurrentUserId = "2001";
  setPara("mdjb", "1");
  ShiftLogic logic(session, prompt);
  EXPECT_TRUE(logic.blindCount());
  // The right to see expected lifts the blind count; without the setting nobody is blind.
  db().exec("UPDATE qtqx SET qtyjs = 1 WHERE purviewid = '09'");
  EXPECT_FALSE(logic.blindCount());
  db().exec("UPDATE qtqx SET qtyjs = 0 WHERE purviewid = '09'");
  setPara("mdjb", "0");
  EXPECT_FALSE(logic.blindCount());
  setPara("mdjb", "1");

  const QString id = openShift("100");
  // Sale S1 has shishou 45.50, paid with 50, so the change is 4.50 and expected cash is 100 + 50 -
  // 4.50 = 145.50. Counting 140 stores a diff of -5.50 and sets the shift's blind flag.
  addSale(db(), "SaleMaster_temp", "S1", id, "45.50", "0", "4.50", {{"01", "50"}});
  ASSERT_TRUE(logic.close(id, {{"01", m("140.00"), {}}}));
  auto cash = db().first(
      "SELECT expected, counted, diff FROM shiftcount WHERE shiftid = :id AND tender = '01'",
      {{"id", id}});
  EXPECT_EQ(money(cash->value(0)), "145.50");
  EXPECT_EQ(money(cash->value(1)), "140.00");
  EXPECT_EQ(money(cash->value(2)), "-5.50");
  EXPECT_EQ(db().scalar("SELECT blind FROM shift WHERE shiftid = :id", {{"id", id}}).toInt(), 1);
  EXPECT_TRUE(lines(logic.lastReport()).contains(QStringLiteral("短款 -5.50")))
      << logic.lastReport().toStdString();
}

TEST_P(ShiftTest, ZReportFiguresAreSumsOfTheStoredRows) {
  const QString id = openShift("200");
  ShiftLogic logic(session, prompt);
  // Change comes from the cash; payment codes and cards as paid; returns negative.
  addSale(db(), "SaleMaster_temp", "S1", id, "95.00", "5.00", "5.00", {{"01", "100"}});
  addSale(db(), "SaleMaster_temp", "S2", id, "60.00", "0", "0", {{"01", "20"}, {"05", "40"}});
  addSale(db(), "SaleMaster_temp", "S3", id, "88.50", "0", "0", {{"02", "50"}, {"03", "38.50"}});
  addSale(db(), "SaleMaster_temp", "S4", id, "-30.00", "0", "0", {{"01", "-30"}});
  addSale(db(), "SaleMaster_temp", "S5", id, "-12.00", "0", "0", {{"04", "-12"}});
  // S6 has youhui 1.70 and change of 6.70. Added to S1's youhui of 5.00, this gives the report
  // line 优惠金额 6.70.
  addSale(db(), "SaleMaster_temp", "S6", id, "33.30", "1.70", "6.70", {{"01", "10"}, {"04", "30"}});
  // Closed by the daily closing already: still the shift's.
  addSale(db(), "SaleMaster", "S7", id, "10.00", "0", "0", {{"01", "10"}});
  // Not counted: held, and another shift's.
  addSale(db(), "SaleMaster_temp", "H1", id, "9.00", "0", "0", {{"01", "9"}}, 2);
  addSale(db(), "SaleMaster_temp", "O1", "OTHER", "7.00", "0", "0", {{"01", "7"}});
  ASSERT_TRUE(logic.payInOut(true, m("50"), "补充零钱"));
  ASSERT_TRUE(logic.payInOut(false, m("20"), "存入银行"));
  // One drawer event, two reprints, one void and one line delete, matching the counts the report
  // prints.
  for (const QString& k : {shift::kind::Drawer, shift::kind::Reprint, shift::kind::Reprint,
                           shift::kind::Void, shift::kind::DeleteLine})
    shift::recordEvent(session, db(), k);

  struct Expect {
    const char* tender;
    int sales;
    const char* salesAmount;
    int returns;
    const char* returnsAmount;
    const char* expected;
  };
  // Seven tender rows in code order; 06 and 07 are all zero although no sale used them. For cash,
  // S1, S2, S6 and S7 count as sales: 95 + 20 + 3.30 + 10 = 128.30. S4 counts as a return. Tender
  // 04 has S6's 30 as a sale and S5's -12 as a return, which gives 18.
  const Expect table[] = {
      {"01", 4, "128.30", 1, "-30.00", "328.30"},  // 200 + 95 + 20 + 3.30 + 10 - 30 + 50 - 20
      {"02", 1, "50.00", 0, "0.00", "50.00"},     {"03", 1, "38.50", 0, "0.00", "38.50"},
      {"04", 1, "30.00", 1, "-12.00", "18.00"},   {"05", 1, "40.00", 0, "0.00", "40.00"},
      {"06", 0, "0.00", 0, "0.00", "0.00"},       {"07", 0, "0.00", 0, "0.00", "0.00"},
  };
  const auto figs = logic.figures();
  ASSERT_EQ(figs.size(), int(std::size(table)));
  for (int i = 0; i < figs.size(); ++i) {
    const Expect& e = table[i];
    SCOPED_TRACE(e.tender);
    EXPECT_EQ(figs[i].tender, e.tender);
    EXPECT_EQ(figs[i].sales, e.sales);
    EXPECT_EQ(figs[i].salesAmount.toString(2), e.salesAmount);
    EXPECT_EQ(figs[i].returns, e.returns);
    EXPECT_EQ(figs[i].returnsAmount.toString(2), e.returnsAmount);
    EXPECT_EQ(figs[i].expected.toString(2), e.expected);
  }

  // Counted: cash short 8.30, the card balance not counted (taken as expected).
  ASSERT_TRUE(logic.close(
      id, {{"01", m("320"), {}}, {"02", m("50"), {}}, {"04", m("18"), {}}, {"05", m("41"), {}}}));
  const QString report = logic.lastReport();
  const QStringList reportLines = lines(report);
  // Sales of 5/286.80 are S1 95 + S2 60 + S3 88.50 + S6 33.30 + S7 10. Returns of 2/-42.00 are S4
  // -30 + S5 -12. H1 and O1 are in neither figure.
  for (const char* expectedLine :
       {"备用金 200.00", "优惠金额 6.70", "销售笔数/金额 5/286.80", "退货笔数/金额 2/-42.00",
        "删除已扫商品 1", "整单作废 1", "无销售开钱箱 1", "重打小票 2", "取回挂单 0",
        "付款 存入银行 -20.00", "收款 补充零钱 50.00", "现金 4 128.30", "现金 1 -30.00",
        "微信 1 -12.00", "现金 应有 328.30", "短款 -8.30", "长款 1.00", "储值卡 应有 38.50"})
    EXPECT_TRUE(reportLines.contains(QString::fromUtf8(expectedLine))) << expectedLine << "\n"
                                                                       << report.toStdString();
  const RowSet counts = db().readAll(
      "SELECT tender, diff FROM shiftcount WHERE shiftid = :id ORDER BY tender", {{"id", id}});
  QStringList diffs;
  for (int r = 0; r < counts.rowCount(); ++r)
    diffs << counts.value(r, "tender").toString() + u'=' + money(counts.value(r, "diff"));
  EXPECT_EQ(diffs, QStringList({"01=-8.30", "02=0.00", "03=0.00", "04=0.00", "05=1.00", "06=0.00",
                                "07=0.00"}));

  // Reprinted after the daily closing moved the sales: the same bytes.
  DailyClosing(session, prompt).close(QDate(2026, 12, 12));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp WHERE dh = 'S1'").toInt(), 0);
  const QString stored =
      db().scalar("SELECT zreport FROM shift WHERE shiftid = :id", {{"id", id}}).toString();
  EXPECT_EQ(shift::receiptBytes(stored), shift::receiptBytes(report));
  EXPECT_EQ(shift::zReport(db(), id), report);
}

TEST_P(ShiftTest, ASecondClosingIsRefusedWithTheCloserAndTime) {
  const QString id = openShift("100");
  auto other = scratch->connectAgain("second_screen");
  Session second(clock);
  second.con1 = std::move(other);
  second.MachineNo = session.MachineNo;
  second.CurrentUserId = "1002";
  ScriptedPrompt secondPrompt;
  // Both screens share the MachineNo, and the second one, as cashier 1002, closes first. The first
  // screen's close is then refused with kClosedBy, naming 1002 and the stored close time, and the
  // count of 100 stays.
  ShiftLogic mine(session, prompt), theirs(second, secondPrompt);
  prompt.clear();
  ASSERT_TRUE(theirs.close(id, {{"01", m("100"), {}}}));
  EXPECT_FALSE(mine.close(id, {{"01", m("90"), {}}}));
  const auto row =
      db().first("SELECT closerid, closed FROM shift WHERE shiftid = :id", {{"id", id}});
  EXPECT_EQ(prompt.messages,
            QStringList{shift::kClosedBy.arg(
                "1002", Db::toDateTime(row->value(1)).toString("yyyy-MM-dd HH:mm:ss"))});
  EXPECT_EQ(
      money(db().scalar("SELECT counted FROM shiftcount WHERE shiftid = :id AND tender = '01'",
                        {{"id", id}})),
      "100.00");
}

TEST_P(ShiftTest, KilledDuringTheClosingTheShiftStaysOpenAndClosesAfterwards) {
  const QString id = openShift("100");
  addSale(db(), "SaleMaster_temp", "S1", id, "20.00", "0", "0", {{"01", "20"}});
  const ConnectionSettings& s = scratch->settings();
  QProcess p;
  // The child program gets the engine, the scratch connection settings, the schema, machine,
  // cashier, shift id and a count of 120. It must end with exit code 42 within 120000 ms, after
  // which no part of its closing may be found.
  p.start(QDir(QCoreApplication::applicationDirPath()).filePath("kelvo_test_child"),
          {"closeshift", GetParam() == Engine::PostgreSQL ? "pg" : "sqlite", s.host,
           QString::number(s.port), s.database, s.user, s.password, scratch->schema(),
           session.MachineNo, "1001", id, "120"});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 42) << p.readAllStandardError().toStdString();
  // Nothing of the closing is there: no count, no report, still open.
  auto head =
      db().first("SELECT status, closed, zreport FROM shift WHERE shiftid = :id", {{"id", id}});
  EXPECT_EQ(head->value(0).toInt(), 0);
  EXPECT_TRUE(head->value(1).isNull());
  EXPECT_TRUE(head->value(2).isNull());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shiftcount").toInt(), 0);
  ShiftLogic logic(session, prompt);
  // A normal close afterwards succeeds and stores one cash count.
  ASSERT_TRUE(logic.close(id, {{"01", m("120"), {}}}));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shiftcount WHERE tender = '01'").toInt(), 1);
}

TEST_P(ShiftTest, AnOfflineShiftUploadedTwiceIsStoredOnce) {
  // A separate SQLite scratch database with its own schema acts as the till, with an offline
  // session on machine 07.
  ScratchDatabase localScratch(Engine::SQLite);
  auto local = localScratch.take();
  schema::createSchema(*local, adminHash());
  Session till(clock);
  till.con1 = localScratch.connectAgain("till");
  till.CurrentUserId = "1001";
  till.MachineNo = "07";
  till.TillWarehouseId = "02";
  till.LoginDate = session.LoginDate;
  till.IsOnline = false;
  ShiftLogic logic(till, prompt);
  const QString id = logic.open(m("100"));
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(logic.payInOut(false, m("20"), "日常支出"));
  // Sent while open, then closed and sent again, then once more: every row once.
  EXPECT_EQ(offline::uploadShifts(db(), *local), 1);
  ASSERT_TRUE(logic.close(id, {{"01", m("80"), {}}}));
  EXPECT_EQ(offline::uploadShifts(db(), *local), 1);
  EXPECT_EQ(offline::uploadShifts(db(), *local), 0);
  // Marked sent locally only after the main database took the closing: again, nothing changes.
  local->exec("UPDATE shift SET upload = 0");
  EXPECT_EQ(offline::uploadShifts(db(), *local), 0);
  // The main database ends with one shift, one event (the payout), and as many counts as the till
  // holds.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shift").toInt(), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shiftevent").toInt(), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM shiftcount").toInt(),
            local->scalar("SELECT COUNT(*) FROM shiftcount").toInt());
  auto head =
      db().first("SELECT status, zreport, machineno FROM shift WHERE shiftid = :id", {{"id", id}});
  EXPECT_EQ(head->value(0).toInt(), 1);
  EXPECT_EQ(head->value(1).toString(), logic.lastReport());
  EXPECT_EQ(head->value(2).toString(), "07");
}

TEST_P(ShiftTest, TheDailyClosingWarnsAboutAShiftStillOpen) {
  const QString id = openShift("100");
  addSale(db(), "SaleMaster_temp", "S1", id, "20.00", "0", "0", {{"01", "20"}});
  DailyClosing rj(session, prompt);
  // openShifts lists the shift still open for that working day.
  const RowSet open = rj.openShifts(QDate(2026, 12, 12));
  ASSERT_EQ(open.rowCount(), 1);
  EXPECT_EQ(open.value(0, "shiftid").toString(), id);
  prompt.clear();
  // mayClose asks one question naming the shift. With no scripted answer, it returns false.
  EXPECT_FALSE(rj.mayClose(QDate(2026, 12, 12)));  // the person says no
  ASSERT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(prompt.questions[0].contains(id));
  EXPECT_TRUE(prompt.questions[0].startsWith(QStringLiteral("2026-12-12还有1个班次未交班")));
  prompt.answers = {true};
  EXPECT_TRUE(rj.mayClose(QDate(2026, 12, 12)));
  // Handed over, nothing to warn about.
  ASSERT_TRUE(ShiftLogic(session, prompt).close(id, {{"01", m("120"), {}}}));
  prompt.clear();
  EXPECT_TRUE(rj.mayClose(QDate(2026, 12, 12)));
  EXPECT_TRUE(prompt.questions.isEmpty());
  // The previous working day has no open shift.
  EXPECT_TRUE(rj.openShifts(QDate(2026, 12, 11)).isEmpty());
}

// Instantiates the parameterised ShiftTest cases through the project's macro.
KELVO_DB_TEST(ShiftTest);
