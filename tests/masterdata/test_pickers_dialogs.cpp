/*
 * Exercises the goods picker, the bill line dialog's amount and quantity rules, purchase history
 * and the bill browser against a seeded database. SetUp seeds one vendor, one client, two users,
 * two warehouses and three goods, one of them a bundle. The bill helper writes a header into any
 * bill header table, with an optional partner column. Each test calls the static logic functions
 * with db() and compares a sorted "bm" or "dh" column with the expected list.
 */
#include <gtest/gtest.h>

#include "foundation/Db.h"
#include "bills/AddGoods.h"
#include "bills/BillBrowser.h"
#include "masterdata/SelectSP.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// The parse result is dereferenced without a check, so only valid decimal literals may be passed.
Money m(const char* text) {
  return *Money::parse(QString::fromLatin1(text));
}
// Sorting by default keeps expectations independent of the query's row order; pass false where the
// order itself is under test, as in the newest-first history.
QStringList column(const RowSet& rows, const QString& name, bool sorted = true) {
  QStringList out;
  for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, name).toString();
  if (sorted) out.sort();
  return out;
}
}  // namespace

class PickerDialogTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base fixture skipped the test, no database is set up, so seeding must not run.
    if (IsSkipped()) return;
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('01', '东方食品', 0)");
    db().exec("INSERT INTO client (cid, cname, stoped) VALUES ('C1', '客户甲', 0)");
    db().exec("INSERT INTO usertable (userid, username) VALUES ('T1', '管理员'), ('T2', '张三')");
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '主仓'), ('02', '分仓')");
    // 100001 and 100003 belong to vendor 01 and 100002 has none; 100003 is the bundle (db = 1).
    goods("100001", "6901", "可口可乐", "KKKL", 0, "01", "3.5");
    goods("100002", "6902", "百事可乐", "BSKL", 0, "", "3");
    goods("100003", "6903", "可乐礼包", "KLLB", 1, "01", "20");
  }
  void goods(const QString& bm, const QString& tm, const QString& pm, const QString& py, int bundle,
             const QString& vid, const char* sj) {
    // Unit, spec and purchase price 2 are fixed for every goods; the retail price goes through
    // db().money so it is stored in the engine's money form.
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, py, dw, guige, jj, sj, vid, db, stoped) "
        "VALUES (:bm, :tm, :pm, :py, '瓶', '500ml', 2, :sj, :vid, :db, 0)",
        {{"bm", bm},
         {"tm", tm},
         {"pm", pm},
         {"py", py},
         {"sj", db().money(m(sj))},
         {"vid", vid},
         {"db", bundle}});
  }
  void bill(const QString& table, const QString& dh, const QString& identify,
            const QDateTime& ctime, int inure, const QString& partnerColumn = {},
            const QString& partner = {}) {
    // %2 and %3 add the partner column and its ":p" placeholder only when a column is named; with
    // "vid" the statement ends "identify,vid) VALUES (..., :identify, :p)". Creator T1, poster T2
    // and warehouse 01 are fixed.
    QString sql = QStringLiteral(
                      "INSERT INTO %1 (dh, createid, ctime, inure, inureid, ckid, identify%2) "
                      "VALUES (:dh, 'T1', :ctime, :inure, 'T2', '01', :identify%3)")
                      .arg(table, partnerColumn.isEmpty() ? "" : "," + partnerColumn,
                           partnerColumn.isEmpty() ? "" : ", :p");
    Params p{{"dh", dh}, {"ctime", ctime}, {"inure", inure}, {"identify", identify}};
    // The parameter is bound only when the placeholder exists.
    if (!partnerColumn.isEmpty()) p << qMakePair(QStringLiteral("p"), QVariant(partner));
    db().exec(sql, p);
  }
};

TEST_P(PickerDialogTest, GoodsSearchByNameOrPinyinWithBundlesPerKind) {
  struct Case {
    QString kind;
    bool frontDesk;
    QString text;
    QStringList expected;
  };
  // "jh" leaves out the bundle while "pfch" and "tj" keep it. "kl" matches the initials KKKL, BSKL
  // and KLLB without regard to case. The back office matches names and initials only, while the
  // front desk (empty kind) also matches codes and barcode prefixes.
  const QList<Case> cases{
      {"jh", false, "可乐", {"100001", "100002"}},
      {"pfch", false, "可乐", {"100001", "100002", "100003"}},
      {"tj", false, "kl", {"100001", "100002", "100003"}},
      {"jh", false, "kl", {"100001", "100002"}},
      {"jh", false, "bs", {"100002"}},
      // A code or barcode finds nothing in the back office...
      {"jh", false, "100001", {}},
      {"jh", false, "6901", {}},
      // ...and finds the goods at the front desk, bundles included.
      {"", true, "100001", {"100001"}},
      {"", true, "690", {"100001", "100002", "100003"}},
      {"", true, "可口", {"100001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.kind + " " + c.text).toStdString());
    EXPECT_EQ(column(GoodsPickerLogic::search(db(), c.kind, c.frontDesk, c.text), "bm"),
              c.expected);
    // Shown a page first: the first goods by code, then the others, each once.
    PagedRows paged;
    // With a page size of 1 the first page holds only the lowest code, and hasMore is true
    // whenever anything matched. Fetching to the end must give the full set, so no row is repeated
    // or lost across pages.
    GoodsPickerLogic::search(paged, db(), c.kind, c.frontDesk, c.text, 1);
    EXPECT_EQ(column(paged.rows(), "bm"), c.expected.mid(0, 1));
    EXPECT_EQ(paged.hasMore(), !c.expected.isEmpty());
    while (paged.hasMore()) paged.fetchMore(1);
    EXPECT_EQ(column(paged.rows(), "bm"), c.expected);
  }
  const RowSet rows = GoodsPickerLogic::search(db(), "jh", false, "可口");
  // The vendor name is joined from the vendor table; jj is the fixture's fixed purchase price of
  // 2.
  const PickedGoods g = GoodsPickerLogic::goodsAt(rows, 0);
  EXPECT_EQ(g.bm, "100001");
  EXPECT_EQ(g.tm, "6901");
  EXPECT_EQ(g.vname, "东方食品");
  EXPECT_EQ(g.sj, m("3.5"));
  EXPECT_EQ(g.jj, m("2"));
  // The purchase price is shown only in the back office and only for kinds such as "jh", not
  // "tmdy".
  EXPECT_FALSE(GoodsPickerLogic::showsPurchasePrice("tmdy", false));
  EXPECT_FALSE(GoodsPickerLogic::showsPurchasePrice("jh", true));
  EXPECT_TRUE(GoodsPickerLogic::showsPurchasePrice("jh", false));
}

// The initials X1 and X2 do not resemble the names, so a hit on "cola z" can only come from the
// name. The match ignores case, and a typed % or _ is plain text, so "COLA%ZERO" and "c_la" find
// nothing.
TEST_P(PickerDialogTest, GoodsSearchIgnoresCaseAndTakesTypedWildcardsAsText) {
  // Initials unlike the names, so the names alone must match.
  goods("100004", "6904", "Cola Zero", "X1", 0, "", "4");
  goods("100005", "6905", "Apfel SAFT", "X2", 0, "", "5");
  for (const auto& [text, expected] : QList<QPair<QString, QStringList>>{
           {"cola z", {"100004"}},
           {"COLA%ZERO", {}},
           {"c_la", {}},
           {"apfel s", {"100005"}},
           {"x1", {"100004"}},
           {"x%y", {}}}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(column(GoodsPickerLogic::search(db(), "jh", false, text), "bm"), expected);
  }
}

TEST(LineDialogAmounts, QuantityTimesPriceAndPriceFromAmount) {
  LineAmounts a;
  a.sl = m("3");
  a.jj = m("2.5");
  // xj = sl × jj: 3 × 2.5 gives 7.50.
  a.quantityOrPriceEntered();
  EXPECT_EQ(formatQuantity(a.xj), "7.50");
  // Typing the amount derives the price as amount / quantity: 9 / 3 = 3, and 10 / 3 is shown to
  // four places as 3.3333.
  a.amountTyped(m("9"));
  EXPECT_EQ(a.jj, m("3"));
  EXPECT_EQ(formatPrice(a.jj), "￥3.0000");
  a.amountTyped(m("10"));
  EXPECT_EQ(formatPrice(a.jj), "￥3.3333");
  // With no quantity the price cannot be derived and stays.
  a.sl = Money();
  a.amountTyped(m("5"));
  EXPECT_EQ(a.jj, m("3.3333"));
  EXPECT_EQ(a.xj, m("5"));

  // Quantities have two decimals and thousands separators; prices have four decimals, with the
  // currency sign after the minus.
  EXPECT_EQ(formatQuantity(m("-1234567.5")), "-1,234,567.50");
  EXPECT_EQ(formatPrice(m("-1234.5")), "-￥1,234.5000");
  // Parsing drops the currency sign and separators. Empty text gives a zero Money, and a
  // non-number gives an empty result.
  EXPECT_EQ(parseAmountText("￥1,234.5000"), m("1234.5"));
  EXPECT_EQ(parseAmountText(""), Money());
  EXPECT_FALSE(parseAmountText("abc"));
}

TEST(LineDialogAmounts, QuantityRulePerKind) {
  using V = AddGoodsLogic::Verdict;
  struct Case {
    QString kind;
    bool frontDesk;
    const char* sl;
    V verdict;
    QString message;
  };
  // Each kind has its own sign rule and message, and "db" words it differently at the front desk.
  // "kcbg" accepts 0, while "sjtz" and an empty kind have no rule and return Ignored.
  const QList<Case> cases{
      {"jh", false, "1", V::Accepted, ""},
      {"jh", false, "0", V::Refused, "进货数量只能大于0"},
      {"th", false, "5", V::Refused, "退货数量只能是负数"},
      {"th", false, "-5", V::Accepted, ""},
      {"db", false, "0", V::Refused, "数量只能是正数且大于零"},
      {"db", true, "-1", V::Refused, "打包数量只能是正数"},
      {"kcbg", false, "0", V::Accepted, ""},
      {"pdsr", false, "-1", V::Refused, "盘点数量只能是正数"},
      {"pdsr", true, "0", V::Refused, "盘点数量只能是正数"},
      {"zy", false, "0", V::Refused, "自用数量不能小于0"},
      {"bf", false, "-2", V::Refused, "报废数量不能小于0"},
      {"pfch", false, "0", V::Refused, "批发数量只能大于0"},
      {"pfch", false, "2", V::Accepted, ""},
      {"pfth", false, "2", V::Refused, "请输入负数"},
      {"pfth", false, "-2", V::Accepted, ""},
      {"sjtz", false, "2", V::Ignored, ""},
      {"", false, "2", V::Ignored, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.kind + " " + c.sl).toStdString());
    const auto check = AddGoodsLogic::checkQuantity(c.kind, m(c.sl), c.frontDesk);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.message, c.message);
  }
}

TEST_P(PickerDialogTest, LineDialogRetailPriceAndLastFiveHistory) {
  EXPECT_EQ(AddGoodsLogic::retailPrice(db(), "100001"), m("3.5"));
  // An unknown code gives a default Money rather than a failure.
  EXPECT_EQ(AddGoodsLogic::retailPrice(db(), "999999"), Money());

  // Seven posted receipts on consecutive days, one unposted and one return (newest).
  for (int i = 1; i <= 7; ++i) {
    const QString dh = QStringLiteral("JH%1").arg(i);
    // Receipt i has purchase price i, so the price identifies which bill a history row came from.
    bill("cgjhzd", dh, "jh", QDateTime(QDate(2026, 11, i), QTime(10, 0)), 1, "vid", "01");
    db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl) VALUES (:dh, '100001', :jj, 10)",
              {{"dh", dh}, {"jj", i}});
  }
  // JH8 is unposted (inure 0) and TH1 is a return; both are newer than the seven receipts and
  // carry prices 99 and 98.
  bill("cgjhzd", "JH8", "jh", QDateTime(QDate(2026, 11, 20), QTime(10, 0)), 0, "vid", "01");
  bill("cgjhzd", "TH1", "th", QDateTime(QDate(2026, 11, 21), QTime(10, 0)), 1, "vid", "01");
  db().exec(
      "INSERT INTO cgjhdetail (dh, bm, jj, sl) VALUES ('JH8', '100001', 99, 1), ('TH1', '100001', "
      "98, -1)");

  const RowSet h = AddGoodsLogic::history(db(), "th", "100001");
  // Only the five newest posted receipts appear, newest first; JH8 and TH1 are left out even
  // though they are the latest.
  EXPECT_EQ(column(h, "jj", false), (QStringList{"7", "6", "5", "4", "3"}));
  EXPECT_EQ(h.value(0, "vname").toString(), "东方食品");
  EXPECT_EQ(h.value(0, "pm").toString(), "可口可乐");
  const RowSet front = AddGoodsLogic::history(db(), "jh", "100001", true);
  // The front desk lists the same five oldest first.
  EXPECT_EQ(column(front, "jj", false), (QStringList{"3", "4", "5", "6", "7"}));
  EXPECT_TRUE(AddGoodsLogic::history(db(), "jh", "100002").isEmpty());
  // "db" has no history query, so the result is not even opened.
  EXPECT_FALSE(AddGoodsLogic::history(db(), "db", "100001").isOpen());

  bill("pfchzd", "PF1", "ch", QDateTime(QDate(2026, 11, 2), QTime(10, 0)), 1, "cid", "C1");
  db().exec("INSERT INTO pfchdetail (dh, bm, jj, sj, sl) VALUES ('PF1', '100001', 2, 4.5, 3)");
  // For "pfth" the history reads wholesale bills. Its jj column carries the sale price (4.5, not
  // 2), and vname carries the client's name.
  const RowSet w = AddGoodsLogic::history(db(), "pfth", "100001");
  ASSERT_EQ(w.rowCount(), 1);
  EXPECT_DOUBLE_EQ(w.value(0, "jj").toDouble(), 4.5);
  EXPECT_EQ(w.value(0, "vname").toString(), "客户甲");
  EXPECT_EQ(AddGoodsLogic::partnerTitle("pfth"), "客户");
  EXPECT_EQ(AddGoodsLogic::partnerTitle("jh"), "供应商");
}

TEST_P(PickerDialogTest, BrowserListsTheMonthUpToTheEndOfItsLastDay) {
  // A mid-month day gives the 1st and the month's last day, here the 28th.
  const auto [from, to] = BillBrowserLogic::monthRange(QDate(2026, 2, 15));
  EXPECT_EQ(from, QDate(2026, 2, 1));
  EXPECT_EQ(to, QDate(2026, 2, 28));

  // The bills sit one second before the range, at its first moment, late on its last day, at the
  // first moment after it, and inside it under another identify.
  bill("cgjhzd", "JH-JAN", "jh", QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)), 0, "vid", "01");
  bill("cgjhzd", "JH-FIRST", "jh", QDateTime(QDate(2026, 2, 1), QTime(0, 0)), 1, "vid", "01");
  bill("cgjhzd", "JH-LATE", "jh", QDateTime(QDate(2026, 2, 28), QTime(23, 30)), 0, "vid", "01");
  bill("cgjhzd", "JH-MAR", "jh", QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 0, "vid", "01");
  bill("cgjhzd", "TH-FEB", "th", QDateTime(QDate(2026, 2, 10), QTime(9, 0)), 0, "vid", "01");

  const RowSet rows = BillBrowserLogic::refresh(db(), "jh", from, to, "");
  // The 23:30 bill on the last day is listed, so the upper bound takes in the whole day.
  EXPECT_EQ(column(rows, "dh"), (QStringList{"JH-FIRST", "JH-LATE"}));
  EXPECT_EQ(column(BillBrowserLogic::refresh(db(), "th", from, to, ""), "dh"),
            QStringList{"TH-FEB"});
  // A dh filter is exact, and a bill outside the date range is not found by its dh either.
  EXPECT_EQ(column(BillBrowserLogic::refresh(db(), "jh", from, to, "JH-LATE"), "dh"),
            QStringList{"JH-LATE"});
  EXPECT_EQ(column(BillBrowserLogic::refresh(db(), "jh", from, to, "JH-MAR"), "dh"), QStringList{});

  const RowSet one = BillBrowserLogic::refresh(db(), "jh", from, to, "JH-FIRST");
  // The header joins creator, poster, warehouse and vendor names, and ctime comes back as the
  // stored moment.
  const PickedBill b = BillBrowserLogic::billAt(one, 0);
  EXPECT_EQ(b.dh, "JH-FIRST");
  EXPECT_EQ(b.header.value("createname").toString(), "管理员");
  EXPECT_EQ(b.header.value("inureman").toString(), "张三");
  EXPECT_EQ(b.header.value("ckname").toString(), "主仓");
  EXPECT_EQ(b.header.value("vname").toString(), "东方食品");
  EXPECT_EQ(b.header.value("inure").toInt(), 1);
  EXPECT_EQ(Db::toDateTime(b.header.value("ctime")), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
  EXPECT_FALSE(BillBrowserLogic::refresh(db(), "xx", from, to, "").isOpen());
}

TEST_P(PickerDialogTest, BrowserQueryOfEveryKindRunsWithItsColumns) {
  const QDate day(2026, 12, 5);
  const QDateTime at(day, QTime(8, 0));
  // One header per kind on the same day. Tables the bill helper cannot fill, such as those with
  // two warehouses or extra columns, are inserted directly.
  bill("pfchzd", "PFTH1", "th", at, 0, "cid", "C1");
  bill("pdzd", "PD1", "pdsr", at, 0, "pddjdh", "DJ1");
  bill("zybfzd", "BF1", "bf", at, 0);
  db().exec(
      "INSERT INTO dbzd (dh, createid, ctime, inure, dcckid, djckid) VALUES ('DB1', 'T1', :t, 0, "
      ":from, :to)",
      {{"t", at}, {"from", "01"}, {"to", "02"}});
  db().exec(
      "INSERT INTO sjtzzd (dh, createid, ctime, inure, bz) VALUES ('SJ1', 'T1', :t, 0, '调价')",
      {{"t", at}});
  db().exec(
      "INSERT INTO cxtjzd (dh, createid, ctime, inure, bz, running) VALUES ('CX1', 'T1', :t, 0, "
      ":bz, 0)",
      {{"t", at}, {"bz", QStringLiteral("")}});
  db().exec(
      "INSERT INTO dabaomaster (dh, createid, ctime, inure, dbbm, dbmc) VALUES ('DA2', 'T1', :t, "
      "0, '1', 'b'),"
      " ('DA1', 'T1', :t2, 0, '2', 'a')",
      {{"t", at}, {"t2", at}});

  struct Case {
    QString kind;
    QString dh;
    QString field;
    QString value;
  };
  // Kinds with an empty dh share a table with another kind but match no seeded identify, so they
  // must return an open, empty set. DA1 comes first even though it was inserted second.
  const QList<Case> cases{
      {"pfth", "PFTH1", "cname", "客户甲"},   {"pfch", "", "", ""},
      {"pdsr", "PD1", "pddjdh", "DJ1"},       {"kcbg", "", "", ""},
      {"bf", "BF1", "ckname", "主仓"},        {"zy", "", "", ""},
      {"db", "DB1", "djckname", "分仓"},      {"sjtz", "SJ1", "createname", "管理员"},
      {"cxtj", "CX1", "createman", "管理员"}, {"dabao", "DA1", "dbmc", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.toStdString());
    const RowSet rows = BillBrowserLogic::refresh(db(), c.kind, day, day, "");
    ASSERT_TRUE(rows.isOpen());
    if (c.dh.isEmpty()) {
      EXPECT_TRUE(rows.isEmpty());
      continue;
    }
    ASSERT_GE(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, "dh").toString(), c.dh);
    EXPECT_EQ(rows.value(0, c.field).toString(), c.value);
    // Every visible grid column is a column of the query.
    for (const BrowserColumn& col : BillBrowserLogic::columns(c.kind))
      if (col.visible) {
        EXPECT_GE(rows.columnIndex(col.field), 0) << col.field.toStdString();
      }
  }
  // For "db", ckname is the sending warehouse (dcckid 01), not the receiving one.
  EXPECT_EQ(column(BillBrowserLogic::refresh(db(), "db", day, day, ""), "ckname"),
            QStringList{"主仓"});
  // Column positions are fixed per kind: for "db", column 8 is titled for the sending warehouse
  // and column 10 is djckid.
  const auto dbCols = BillBrowserLogic::columns("db");
  EXPECT_EQ(dbCols[8].title, "调出仓库");
  EXPECT_EQ(dbCols[10].field, "djckid");
  EXPECT_FALSE(BillBrowserLogic::columns("kcbg")[10].visible);
  EXPECT_EQ(BillBrowserLogic::columns("pfth")[11].title, "客户");
}

KELVO_DB_TEST(PickerDialogTest);
