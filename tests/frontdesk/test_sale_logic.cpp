/*
 * Runs SaleLogic, the till's sale-screen logic, against a seeded database as parameterised tests
 * (TEST_P). The tests cover entry by code, barcode, extra code, scale label and touch panel,
 * pricing under cards and discounts, payment limits, posting to stock and card balances, holding
 * and recalling, and sale numbering. Each test builds its own SaleLogic on the fixture's session
 * and scripted prompt, so the assertions read prompt.messages, the screen's lines and the database
 * rows. Some tests add a second SaleLogic or Session to show that two screens or tills share the
 * database but not their open sale.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/SysPara.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Dereferences the result of Money::parse without checking it, so every literal passed here must
// be one that Money::parse accepts.
Money m(const char* s) { return *Money::parse(s); }
}  // namespace

// Seeds one online till: cashier 1001, warehouse 02, four goods, one extra code, one bundle, and
// one stock row.
class SaleTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skipped run returns before anything is inserted, so no seeding statement runs.
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员";
    session.TillWarehouseId = "02";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    // Goods 100001 is plain. Goods 100002 has tj 1. Goods 2200123 has no barcode and is the goods
    // behind the scale labels. Goods 100009 is flagged as a bundle by the last argument. Every
    // price checked later traces back to these rows.
    addGoods("100001", "6901", "可乐", "9.99", "9.00", "6.00", 0);
    addGoods("100002", "6902", "特价米", "20.00", "18.00", "15.00", 1);
    addGoods("2200123", "", "散装苹果", "5.00", "4.50", "3.00", 0);
    addGoods("100009", "6909", "礼盒", "30.00", "28.00", "20.00", 0, 1);
    // EXTRA1 is a second code for 100001, and the entry test expects it to resolve to 100001.
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'EXTRA1')");
    // Bundle DB1 under 100009 lists 2 of 100001 and 1 of 100002. The posting test expects these
    // components to leave stock and 100009 to hold no stock row.
    db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('DB1', '100001', 2, '100009'), "
              "('DB1', '100002', 1, '100009')");
    // Only 100001 has a stock row, with 100 on hand and cbj 5.5. 100002 has none, so the posting
    // test can watch a row appear for it at -2.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 100, 5.5, 550)");
  }
  // Inserts one spzl row, passing each of the three price literals through m and Db::money before
  // binding. The bundle argument goes into column db and defaults to 0.
  void addGoods(const char* bm, const char* tm, const char* pm, const char* sj, const char* hyj, const char* jj,
                int tj, int bundle = 0) {
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db) VALUES (:bm, :tm, :pm, :sj, :hyj, :jj, :tj, :db)",
              {{"bm", bm}, {"tm", tm}, {"pm", pm}, {"sj", db().money(m(sj))}, {"hyj", db().money(m(hyj))},
               {"jj", db().money(m(jj))}, {"tj", tj}, {"db", bundle}});
  }
  // Reads one cell of the screen's lines as Money, so the checks compare exact decimals.
  Money col(SaleLogic& s, int row, const char* field) { return Money::fromVariant(s.lines().value(row, field)); }
  // Builds an all-cash Payment from the sale's totals as they are at this moment, so call it after
  // the last edit. yingshou comes from sumYsxj, shishou from sumSjxj and shoukuan from the
  // tendered literal; the other tender fields keep Payment's defaults.
  Payment cash(SaleLogic& s, const char* tendered) {
    Payment p;
    p.yingshou = s.sumYsxj();
    p.shishou = s.sumSjxj();
    p.shoukuan = m(tendered);
    return p;
  }
};

// Enters six texts in turn on one sale: a code, a barcode, an extra code, a text that is both a
// code and a barcode, an unknown text, and blanks. Each found text adds one line, so four lines
// exist at the end. An unknown text raises kNotFound once, and blanks raise no message at all.
TEST_P(SaleTest, EntryKindsAndFirstRowFound) {
  // A text that is one goods' code and another's barcode is the code.
  addGoods("6909", "", "同号商品", "1.00", "1.00", "1.00", 0);
  SaleLogic s(session, prompt);
  struct Case {
    const char* entry;
    const char* bm;  // nullptr: not found
  };
  const Case cases[] = {{"100001", "100001"}, {"6902", "100002"}, {"EXTRA1", "100001"}, {"6909", "6909"},
                        {"nothing", nullptr}, {"  ", nullptr}};
  int lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Cleared per case, so each case is checked only against its own messages.
    prompt.clear();
    const auto r = s.enter(c.entry);
    if (c.bm) {
      EXPECT_EQ(r, SaleLogic::EntryResult::Added);
      EXPECT_EQ(s.lines().rowCount(), ++lines);
      EXPECT_EQ(s.lineValue("bm").toString(), c.bm);  // the newest line is current
    } else {
      EXPECT_NE(r, SaleLogic::EntryResult::Added);
      EXPECT_EQ(prompt.messages, QString(c.entry).trimmed().isEmpty() ? QStringList()
                                                                      : QStringList{SaleLogic::kNotFound});
    }
  }
  // The header: number from working date, machine and time; fields of the till.
  EXPECT_EQ(s.dh(), "202612120109" "3015");
  // COALESCE turns a null js into 0, so an unposted header reads 0 whether the column was left
  // empty or set to 0.
  auto head = db().first("SELECT xsdate, syyid, ckid, upload, COALESCE(js, 0) AS js FROM SaleMaster_temp");
  EXPECT_EQ(Db::toDateTime(head->value("xsdate")), QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
  EXPECT_EQ(head->value("syyid").toString(), "1001");
  EXPECT_EQ(head->value("ckid").toString(), "02");
  // upload 1 follows from IsOnline being true in SetUp. The offline test expects 0 on the same
  // column.
  EXPECT_EQ(head->value("upload").toInt(), 1);
  EXPECT_EQ(head->value("js").toInt(), 0);
  // The cost of a line is the stock cost when there is one, else the purchase price.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT jj FROM SaleDetail_temp WHERE bm = '100001' ORDER BY saleid LIMIT 1")),
            m("5.5"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT jj FROM SaleDetail_temp WHERE bm = '100002'")), m("15"));
}

TEST_P(SaleTest, CardPricingAndRounding) {
  struct Case {
    const char* name;
    SaleCard::Kind kind;
    const char* zkl;
    int xsws;
    const char* bm;
    const char* sjsj;
    const char* sjxj;
  };
  const Case cases[] = {
      {"none", SaleCard::None, "1", 1, "100001", "9.99", "29.97"},
      {"member", SaleCard::MemberPrice, "1", 1, "100001", "9.00", "27.00"},
      {"discount one decimal", SaleCard::Discount, "0.85", 1, "100001", "8.4915", "25.5"},
      {"discount whole", SaleCard::Discount, "0.85", 0, "100001", "8", "25"},
      {"points", SaleCard::Points, "1", 1, "100001", "9.99", "29.97"},
      {"special price keeps", SaleCard::MemberPrice, "1", 1, "100002", "20", "60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's xsws is stored before this case's SaleLogic is built and before its entry is
    // made.
    SetSysPara(db(), "xsws", QString::number(c.xsws), "");
    SaleLogic s(session, prompt);
    if (c.kind != SaleCard::None) s.chooseCard(SaleCard{"C1", "张三", c.kind, m(c.zkl), false});
    s.setQuantity(m("3"));
    ASSERT_EQ(s.enter(c.bm), SaleLogic::EntryResult::Added);
    // Traced for the discount card: 9.99 x 0.85 = 8.4915 and 3 x 8.4915 = 25.4745. That amount
    // comes out as 25.5 with xsws 1 and 25 with xsws 0, while the whole-unit case expects an sjsj
    // of 8. The member card gives 3 x 9.00 = 27.00, and tj 1 goods stay at 3 x 20 = 60.
    EXPECT_EQ(col(s, 0, "sjsj"), m(c.sjsj));
    EXPECT_EQ(col(s, 0, "sjxj"), m(c.sjxj));
    // In every case ysxj equals spsj x 3, so the card changes only sjsj and sjxj.
    EXPECT_EQ(col(s, 0, "ysxj"), col(s, 0, "spsj") * m("3"));
    EXPECT_EQ(s.quantity(), m("1"));  // back to 1 after an entry
    // Deletes this case's open sale, so the next case starts a fresh one on the same database.
    s.discardOpenSale();
  }
}

TEST_P(SaleTest, ScaleBarcodes) {
  SaleLogic s(session, prompt);
  // No goods has this text as its code or barcode, so it is read as a scale label of goods
  // 2200123.
  ASSERT_EQ(s.enter("2200123012350"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(col(s, 0, "ysxj"), m("12.3"));  // the hundredths digit plays no part
  EXPECT_EQ(col(s, 0, "sjxj"), m("12.3"));
  // The quantity is derived from the label's amount: 12.3 / the goods' sj of 5.00 = 2.46.
  EXPECT_EQ(col(s, 0, "sl"), m("2.46"));
  s.chooseCard(SaleCard{"C1", "张三", SaleCard::MemberPrice, m("1"), false});
  ASSERT_EQ(s.enter("2200123012350"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(col(s, 1, "sjxj"), m("11.1"));  // 12.3 / 5 * 4.5 = 11.07 -> 11.1
  // A label whose goods part matches no goods gives NotFound, not Refused.
  EXPECT_EQ(s.enter("2299999012350"), SaleLogic::EntryResult::NotFound);
  db().exec("UPDATE spzl SET sj = 0 WHERE bm = '2200123'");
  EXPECT_EQ(s.enter("2200123012350"), SaleLogic::EntryResult::Refused);  // no price: no line
  // The refused label adds nothing, so only the two earlier lines remain.
  EXPECT_EQ(s.lines().rowCount(), 2);
}

TEST_P(SaleTest, LaterCardRepricesLinesAsIfEnteredUnderIt) {
  SaleLogic s(session, prompt);
  s.setQuantity(m("3"));
  s.enter("100001");
  s.enter("100002");
  s.chooseCard(SaleCard{"C9", "李四", SaleCard::Discount, m("0.85"), true});
  EXPECT_EQ(col(s, 0, "sjsj"), m("8.4915"));  // 9.99 x 0.85, as a line entered under the card
  EXPECT_EQ(col(s, 0, "sjxj"), m("25.5"));    // 3 x 8.4915 to one decimal
  EXPECT_EQ(col(s, 1, "sjsj"), m("20"));      // special price untouched
  EXPECT_EQ(col(s, 1, "sjxj"), m("20"));
  // Choosing the card also writes its vipid into the open sale's header row.
  EXPECT_EQ(db().scalar("SELECT vipid FROM SaleMaster_temp WHERE dh = :dh", {{"dh", s.dh()}}).toString(), "C9");
}

// A line priced by a card chosen before it was entered and the same line repriced by the card
// chosen after it come to the same unit price and amount, for every kind of line and card.
TEST_P(SaleTest, CardPricesANewLineAndAnEnteredLineAlike) {
  // 100010's hyj is set to NULL right after the insert, while 100011 keeps an hyj of 0. Together
  // with 100001, these three goods cover a member price that is present, absent and zero.
  addGoods("100010", "", "无会员价", "5.00", "0", "3.00", 0);
  db().exec("UPDATE spzl SET hyj = NULL WHERE bm = '100010'");
  addGoods("100011", "", "会员价为零", "5.55", "0", "3.00", 0);
  struct Line {
    const char* name;
    const char* entry;
    const char* sl;
    const char* discount;  // a single-item discount before the card; nullptr: none
  };
  const Line lines[] = {
      {"member price present", "100001", "3", nullptr},
      {"member price absent", "100010", "2", nullptr},
      {"member price zero", "100011", "3", nullptr},
      {"special price", "100002", "1", nullptr},
      {"bundle", "100009", "2", nullptr},
      {"scale label", "2200123012350", "1", nullptr},
      {"scale label of another amount", "2200123007700", "1", nullptr},
      {"returned line", "100001", "-2", nullptr},
      {"discounted line", "100001", "7", "0.9"},
  };
  struct Card {
    const char* name;
    SaleCard::Kind kind;
    const char* zkl;
    int xsws;
  };
  const Card cards[] = {{"member", SaleCard::MemberPrice, "1", 1},
                        {"discount, one decimal", SaleCard::Discount, "0.85", 1},
                        {"discount, whole units", SaleCard::Discount, "0.85", 0},
                        {"points", SaleCard::Points, "1", 1}};
  // For each card and line, one sale chooses the card before the entry, and a second sale enters
  // the line first and chooses the card afterwards. The two must end at the same sjsj and sjxj.
  for (const Card& c : cards) {
    SetSysPara(db(), "xsws", QString::number(c.xsws), "");
    const SaleCard card{"C1", "张三", c.kind, m(c.zkl), false};
    for (const Line& l : lines) {
      SCOPED_TRACE(QStringLiteral("%1 / %2").arg(c.name, l.name).toStdString());
      // A card without prices of its own leaves the lines as they are, discounts included.
      if (l.discount && c.kind == SaleCard::Points) continue;
      // A negative quantity needs the return password, so unlockReturn is called before
      // setQuantity for the returned line.
      auto enter = [&](SaleLogic& s) {
        if (m(l.sl) < Money()) ASSERT_TRUE(s.unlockReturn("888888"));
        s.setQuantity(m(l.sl));
        ASSERT_EQ(s.enter(l.entry), SaleLogic::EntryResult::Added);
      };
      SaleLogic before(session, prompt);
      before.chooseCard(card);
      enter(before);
      // The reference unit price and amount are read from the sale that had the card first. That
      // sale is then discarded.
      const Money unit = col(before, 0, "sjsj"), amount = col(before, 0, "sjxj");
      before.discardOpenSale();

      SaleLogic after(session, prompt);
      enter(after);
      // The card-first sale had no discount. Equal results therefore mean that a later card with
      // prices replaces an earlier single-item discount instead of stacking on it.
      if (l.discount) ASSERT_TRUE(after.singleItemDiscount(m(l.discount)));
      after.chooseCard(card);
      EXPECT_EQ(col(after, 0, "sjsj"), unit);
      EXPECT_EQ(col(after, 0, "sjxj"), amount);
      // After repricing, sjxj must hold a value, not null.
      EXPECT_FALSE(after.lines().value(0, "sjxj").isNull());
      // Goods without a member price are not given away to members: the retail price holds.
      if (c.kind == SaleCard::MemberPrice &&
          (QByteArray(l.name) == "member price absent" || QByteArray(l.name) == "member price zero")) {
        EXPECT_EQ(unit, col(after, 0, "spsj"));
        EXPECT_EQ(amount, col(after, 0, "ysxj"));
      }
      after.discardOpenSale();
      // Moves the fixture clock on before the next round opens two more sales.
      clock.advance(1000);
    }
  }
}

TEST_P(SaleTest, DiscountsOnTheSale) {
  SaleLogic s(session, prompt);
  s.setQuantity(m("3"));
  s.enter("100001");
  s.enter("100002");
  s.setCurrentLine(1);
  EXPECT_FALSE(s.singleItemDiscount(m("0.9")));
  EXPECT_EQ(prompt.last(), "特价商品不能打折");
  s.wholeSaleDiscount(m("0.8"));
  EXPECT_EQ(col(s, 0, "sjsj"), m("8.0"));
  EXPECT_EQ(col(s, 0, "sjxj"), m("24.0"));
  EXPECT_EQ(col(s, 1, "sjxj"), m("20"));  // special price keeps its price
  s.wholeSaleDiscount(m("1"));
  // A whole-sale rate of 1 restores 3 x 9.99 = 29.97.
  EXPECT_EQ(col(s, 0, "sjxj"), m("29.97"));
  s.setCurrentLine(0);
  EXPECT_TRUE(s.singleItemDiscount(m("0.5")));
  EXPECT_EQ(col(s, 0, "sjsj"), m("5.0"));
  EXPECT_EQ(col(s, 0, "sjxj"), m("15.0"));
}

TEST_P(SaleTest, FinalAmountSpreadsPerUnit) {
  addGoods("100010", "6910", "面包", "34.5", "30", "20", 0);
  SaleLogic s(session, prompt);
  s.enter("100010");
  s.enter("100010");
  // 100011 is added to spzl after the sale has begun and can still be entered, because each entry
  // reads the goods at the time it is made.
  addGoods("100011", "6911", "牛奶", "35.5", "30", "20", 0);
  s.enter("100011");
  const Money due = s.sumYsxj();
  ASSERT_EQ(due, m("104.5"));
  // Two breads at 34.5 and one milk at 35.5 make 104.5. A final amount of 100 takes off 4.5, which
  // is 1.5 off each of the three units, so a bread's sjsj becomes 33 and the sjxj total is exactly
  // 100.
  EXPECT_EQ(s.finalAmount(m("100"), due), m("100"));
  EXPECT_EQ(col(s, 0, "sjsj"), m("33"));  // 1.5 off each unit
  EXPECT_EQ(s.sumSjxj(), m("100"));
}

TEST_P(SaleTest, PaymentLimits) {
  // One SaleLogic with no lines checks payments alone, against the shishou given in each case.
  SaleLogic s(session, prompt);
  struct Case {
    const char *shishou, *cash, *card, *vip;
    bool ok;
    QString message;
  };
  // With shishou 100, cash of 199.99 passes and 200 is refused with kTooMuch, while 99.99 gets
  // kTooLittle. Cash, card and vip amounts are added together: 50 + 30 + 20 = 100 passes.
  const Case cases[] = {
      {"100", "199.99", "0", "0", true, {}},     {"100", "200", "0", "0", false, SaleLogic::kTooMuch},
      {"100", "99.99", "0", "0", false, SaleLogic::kTooLittle}, {"100", "50", "30", "20", true, {}},
      {"-10", "0", "0", "0", true, {}},          // only returns: the refund is the change
  };
  for (const Case& c : cases) {
    prompt.clear();
    Payment p;
    p.shishou = m(c.shishou);
    p.shoukuan = m(c.cash);
    p.shuaka = m(c.card);
    p.vipxf = m(c.vip);
    EXPECT_EQ(s.acceptPayment(p), c.ok) << c.cash;
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST_P(SaleTest, PostingWritesTheSaleOnceWithStockAndMovements) {
  // Two cards each hold 20. C1 pays part of the sale, and C2 receives the change.
  db().exec("INSERT INTO vip (bh, vipid, vipname, stoped, balance, yhktypeid) VALUES ('1', 'C1', '张三', 0, 20, '01'), "
            "('2', 'C2', '李四', 0, 20, '01')");
  SaleLogic s(session, prompt);
  // A Points card does not reprice the lines, so they stay at retail, and jf is worked out at
  // posting.
  s.chooseCard(SaleCard{"C1", "张三", SaleCard::Points, m("1"), true});
  s.setQuantity(m("2"));
  s.enter("100001");  // 19.98
  s.enter("100009");  // bundle 30: 2 x 100001 and 1 x 100002 leave stock
  s.enter("6902");    // 20
  const QString dh = s.dh();
  Payment p = cash(s, "50");
  p.vipxf = m("20");
  p.payCard = "C1";
  p.shuaka = m("0");
  p.shoukuan = m("53.5");  // 69.98 charged: 20 from the card, change 3.52 to card C2
  // Cash 53.5 plus 20 from C1 makes 73.5 against 69.98, which leaves 3.52. With changeCard set,
  // that 3.52 is credited to C2, so the header's zhaohui stays 0 and its vipzc holds 3.52.
  p.changeCard = "C2";
  ASSERT_TRUE(s.acceptPayment(p));
  ASSERT_TRUE(s.post(p));
  // A successful post clears the open sale from the screen, and lastZhaohui still reports the
  // change.
  EXPECT_FALSE(s.hasSale());
  EXPECT_EQ(s.lastZhaohui(), m("3.52"));

  auto head = db().first("SELECT * FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}});
  EXPECT_EQ(head->value("js").toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head->value("shishou")), m("69.98"));
  EXPECT_EQ(Money::fromVariant(head->value("vipxf")), m("20"));
  EXPECT_EQ(Money::fromVariant(head->value("zhaohui")), m("0"));
  EXPECT_EQ(Money::fromVariant(head->value("vipzc")), m("3.52"));
  EXPECT_EQ(Money::fromVariant(head->value("jf")), m("4.998"));  // (69.98 - 20) / 10
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'C1'")), m("0"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'C2'")), m("23.52"));
  // Two card movements are stored for this sale: the payment from C1 and the change credited to
  // C2. The change row shows C2's new balance of 23.52.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM vipxfls WHERE dh = :dh", {{"dh", dh}}).toInt(), 2);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT yue FROM vipxfls WHERE bz = '找零'")), m("23.52"));

  // Stock of the till's warehouse: 2 + 1x2 of 100001, 1x1 + 1 of 100002 (no row: starts negative).
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001' AND ckid = '02'")), m("96"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100002' AND ckid = '02'")), m("-2"));
  EXPECT_FALSE(db().first("SELECT kcsl FROM stock WHERE bm = '100009'"));  // the bundle itself holds no stock
  // The two movement rows cover the two stocked goods codes. The 100001 row holds the combined -4:
  // 2 entered directly plus 2 taken through the bundle.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE dh = :dh AND bz = '零售'", {{"dh", dh}}).toInt(), 2);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sl FROM spjcjl WHERE bm = '100001'")), m("-4"));

  // Posting the same sale again is refused and changes nothing.
  s.recall(HeldSale{dh, "", "", "C1", ""});
  prompt.clear();
  EXPECT_FALSE(s.post(p));
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kPostFailed});
  // Stock of 100001 is still 96 after the refused second post.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001' AND ckid = '02'")), m("96"));
}

TEST_P(SaleTest, PostingRefusesWhatTheCheckoutDialogRefuses) {
  // A caller that posts without the dialog's check, online or offline: a payment short of
  // what is due (change -3.00) or far above it writes nothing and leaves the sale open.
  struct Case {
    bool online;
    const char* cash;
    const char* card;
    const char* refusal;
  } cases[] = {{true, "6.99", "0", "收款不足"},  {false, "6.99", "0", "收款不足"},
               {true, "5", "4.98", "收款不足"},  {true, "109.99", "0", "收款金额太大"},
               {false, "110", "0", "收款金额太大"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2+%3").arg(c.online ? "online" : "offline", c.cash, c.card).toStdString());
    // IsOnline is changed on the shared session before each case builds its SaleLogic.
    session.IsOnline = c.online;
    SaleLogic s(session, prompt);
    s.enter("100001");  // 9.99 due
    const QString dh = s.dh();
    Payment p = cash(s, c.cash);
    p.shuaka = m(c.card);
    prompt.clear();
    EXPECT_FALSE(s.post(p));
    EXPECT_EQ(prompt.messages, QStringList{c.refusal});
    EXPECT_TRUE(s.hasSale());
    auto head = db().first("SELECT COALESCE(js, 0) AS js, zhaohui, shoukuan FROM SaleMaster_temp WHERE dh = :dh",
                           {{"dh", dh}});
    EXPECT_EQ(head->value("js").toInt(), 0);
    // zhaohui and shoukuan stay null, so a refused post writes no part of the payment to the
    // header.
    EXPECT_TRUE(head->value("zhaohui").isNull());
    EXPECT_TRUE(head->value("shoukuan").isNull());
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")), m("100"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 0);
    // The right amount then goes through as before.
    p = cash(s, "10");
    ASSERT_TRUE(s.post(p)) << prompt.messages.join('|').toStdString();
    // 10 tendered against 9.99 due leaves 0.01 in change, and the header stores it.
    EXPECT_EQ(s.lastZhaohui(), m("0.01"));
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT zhaohui FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}})),
              m("0.01"));
    // Removes what the successful post wrote and resets stock to 100. The next case can then check
    // spjcjl and stock from the same starting state.
    db().exec("DELETE FROM SaleDetail_temp");
    db().exec("DELETE FROM SaleMaster_temp");
    db().exec("DELETE FROM salepay");
    db().exec("DELETE FROM spjcjl");
    db().exec("UPDATE stock SET kcsl = 100");
  }
}

TEST_P(SaleTest, FailedPostingLeavesTheSaleOpen) {
  db().exec("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('1', 'C1', '张三', 0, 5)");
  SaleLogic s(session, prompt);
  s.enter("100001");
  Payment p = cash(s, "0");
  // C1 holds 5 but 9.99 is to come off it. The post fails, and the header, the balance and the
  // movements are all left as they were.
  p.vipxf = m("9.99");  // more than the card holds
  p.payCard = "C1";
  EXPECT_FALSE(s.post(p));
  EXPECT_TRUE(s.hasSale());
  EXPECT_EQ(db().scalar("SELECT COALESCE(js, 0) FROM SaleMaster_temp").toInt(), 0);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip")), m("5"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 0);
}

TEST_P(SaleTest, OfflineSaleLeavesStockForTheUpload) {
  session.IsOnline = false;
  SaleLogic s(session, prompt);
  s.enter("100001");
  const QString dh = s.dh();
  // Posting offline marks both the header and the detail with upload 0 and leaves stock at 100.
  ASSERT_TRUE(s.post(cash(s, "10")));
  EXPECT_EQ(db().scalar("SELECT upload FROM SaleMaster_temp WHERE dh = :dh", {{"dh", dh}}).toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT upload FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}).toInt(), 0);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT kcsl FROM stock WHERE bm = '100001'")), m("100"));
}

TEST_P(SaleTest, HoldRecallReturnAndClose) {
  db().exec("INSERT INTO vip (bh, vipid, vipname, stoped) VALUES ('1', 'C1', '张三', 0)");
  SaleLogic s(session, prompt);
  // hold needs at least one line, so an empty screen refuses with a message.
  EXPECT_FALSE(s.hold());
  EXPECT_EQ(prompt.last(), "没有商品，无须挂单");
  s.chooseCard(SaleCard{"C1", "张三", SaleCard::Points, m("1"), false});
  s.enter("100001");
  const QString held = s.dh();
  ASSERT_TRUE(s.hold());
  EXPECT_FALSE(s.hasSale());
  // Another cashier's held sale is not offered.
  db().exec("INSERT INTO SaleMaster_temp (dh, syyid, js) VALUES ('OTHER', '1002', 2)");
  clock.advance(5000);
  ASSERT_TRUE(s.unlockReturn("888888"));  // a return, with the return password
  // A quantity of -1 of 100002 at 20 gives sumSjxj of -20, and it is posted with 0 cash.
  s.setQuantity(m("-1"));
  s.enter("100002");
  EXPECT_EQ(s.sumSjxj(), m("-20"));
  ASSERT_TRUE(s.post(cash(s, "0")));
  // Only the sale held above is listed, and it carries the card holder's name.
  const auto list = s.heldSales();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].dh, held);
  EXPECT_EQ(list[0].vipname, "张三");
  EXPECT_EQ(s.heldLines(held).rowCount(), 1);
  // recall restores both the lines and the card onto the screen.
  s.recall(list[0]);
  EXPECT_EQ(s.lines().rowCount(), 1);
  EXPECT_EQ(s.card().vipid, "C1");
  ASSERT_TRUE(s.post(cash(s, "10")));
  // After posting, the recalled sale's header has js 1, the same value a directly posted sale
  // gets.
  EXPECT_EQ(db().scalar("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", held}}).toInt(), 1);

  // Closing the screen with an open sale deletes it; held sales stay.
  clock.advance(5000);
  s.enter("100001");
  const QString open = s.dh();
  s.discardOpenSale();
  EXPECT_FALSE(db().first("SELECT dh FROM SaleMaster_temp WHERE dh = :dh", {{"dh", open}}));
  EXPECT_FALSE(db().first("SELECT dh FROM SaleDetail_temp WHERE dh = :dh", {{"dh", open}}));
  EXPECT_TRUE(db().first("SELECT dh FROM SaleMaster_temp WHERE dh = 'OTHER'"));
}

TEST_P(SaleTest, LinesDeletesAndMultiply) {
  SaleLogic s(session, prompt);
  // Deleting on an empty screen only shows a message.
  s.deleteCurrentLine();
  EXPECT_EQ(prompt.last(), "没有商品可删除");
  s.enter("100001");
  s.enter("6902");
  // multiply changes the current line, which is the newest one (6902): 4 x 20 = 80.
  s.multiply("4");
  EXPECT_EQ(col(s, 1, "sl"), m("4"));
  EXPECT_EQ(col(s, 1, "sjxj"), m("80"));
  s.multiply("-2");
  s.multiply("x");
  // The inputs "-2" and "x" both leave the quantity at 4.
  EXPECT_EQ(col(s, 1, "sl"), m("4"));
  s.deleteCurrentLine();
  s.deleteCurrentLine();
  // Both lines are deleted. The header row remains, but checkout is refused with kNothingToPay.
  EXPECT_TRUE(s.hasSale());  // the header stays without lines
  EXPECT_FALSE(s.mayCheckout());
  EXPECT_EQ(prompt.last(), SaleLogic::kNothingToPay);
  // deleteSale asks first, and the scripted answer true lets it delete the header.
  prompt.answers = {true};
  EXPECT_TRUE(s.deleteSale());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp").toInt(), 0);
}

TEST_P(SaleTest, SaleNumbersInTheSameSecondStayUnique) {
  SaleLogic a(session, prompt);
  a.enter("100001");
  ASSERT_TRUE(a.post(cash(a, "10")));
  // The new sale starts within the same clock second as the one just paid. Its number must still
  // differ from the paid one.
  a.enter("100001");  // same clock second
  EXPECT_NE(a.dh(), a.lastPaidDh());
  EXPECT_EQ(a.dh(), "2026121201093016");
}

TEST_P(SaleTest, SaleNumbersSkipEveryNumberTakenAndCrossMidnight) {
  // A number of the history and one of another open sale are taken already.
  db().exec("INSERT INTO SaleMaster (dh) VALUES ('2026121201235959')");
  db().exec("INSERT INTO SaleMaster_temp (dh, js) VALUES ('2026121201000001', 0)");
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 57)));
  SaleLogic s(session, prompt);
  QStringList numbers;
  // Five sales are entered and posted one after another, starting from the clock set above. Each
  // post frees the screen for the next entry.
  for (int i = 0; i < 5; ++i) {
    s.enter("100001");
    numbers << s.dh();
    ASSERT_TRUE(s.post(cash(s, "10")));
  }
  // The working date stays; the time of day runs on past midnight.
  EXPECT_EQ(numbers, QStringList({"2026121201235957", "2026121201235958", "2026121201000000", "2026121201000002",
                                  "2026121201000003"}));
}

// What the screen shows after each kind of edit, read line by line, is what reading the
// whole sale again shows.
TEST_P(SaleTest, ChangedLineRefreshShowsWhatAFullRefreshShows) {
  // Each edit is applied to the same sale. The rows, current line and total it leaves are then
  // compared with what refresh(current) reads back from the database.
  SaleLogic s(session, prompt);
  struct Edit {
    const char* name;
    std::function<void()> act;
  };
  const Edit edits[] = {
      {"add", [&] { s.enter("100001"); }},
      {"add by barcode", [&] { s.enter("6902"); }},
      {"add extra code", [&] { s.enter("EXTRA1"); }},
      {"add bundle", [&] { s.enter("100009"); }},
      {"quantity", [&] { s.multiply("3"); }},
      {"first line current", [&] { s.setCurrentLine(0); }},
      {"quantity of the first", [&] { s.multiply("2"); }},
      {"discount", [&] { s.singleItemDiscount(m("0.9")); }},
      {"card repricing", [&] { s.chooseCard(SaleCard{"C1", "张三", SaleCard::MemberPrice, m("1"), false}); }},
      {"add under the card", [&] { s.enter("100001"); }},
      {"delete the middle", [&] {
         // Deleting a middle line must leave the same current line and rows as a full reread.
         s.setCurrentLine(2);
         s.deleteCurrentLine();
       }},
      {"discount card", [&] { s.chooseCard(SaleCard{"C9", "李四", SaleCard::Discount, m("0.85"), true}); }},
      {"add under the discount", [&] { s.enter("6902"); }},
      {"delete the last", [&] { s.deleteCurrentLine(); }},
      {"delete the first", [&] {
         s.setCurrentLine(0);
         s.deleteCurrentLine();
       }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.act();
    const QList<QVariantList> shown = s.lines().rows();
    const int current = s.currentLine();
    const Money total = s.sumSjxj();
    s.refresh(current);
    EXPECT_EQ(shown, s.lines().rows());
    EXPECT_EQ(current, s.currentLine());
    EXPECT_EQ(total, s.sumSjxj());
  }
  // Six adds and three deletes leave three lines.
  EXPECT_EQ(s.lines().rowCount(), 3);
}

TEST_P(SaleTest, SalespersonRequired) {
  // With bxsyyy set to -1, an entry without a salesperson is refused under a SORRY caption. After
  // setSalesperson, the line carries yyyid 2001.
  SetSysPara(db(), "bxsyyy", "-1", "");
  SaleLogic s(session, prompt);
  EXPECT_EQ(s.enter("100001"), SaleLogic::EntryResult::Refused);
  EXPECT_EQ(prompt.captions.last(), "SORRY");
  s.setSalesperson("2001", "小王");
  EXPECT_EQ(s.enter("100001"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(s.lineValue("yyyid").toString(), "2001");
}

TEST_P(SaleTest, TwoTillsOnOneCardBalance) {
  db().exec("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('1', 'C1', '张三', 0, 15)");
  // The second till uses its own connection, cashier, and MachineNo, on the same warehouse and
  // login date.
  Session other(clock);
  other.con1 = scratch->connectAgain("till2");
  other.CurrentUserId = "1002";
  other.TillWarehouseId = "02";
  other.MachineNo = "02";
  other.LoginDate = session.LoginDate;
  SaleLogic a(session, prompt), b(other, prompt);
  a.enter("100001");
  b.enter("100001");
  auto pay = [&](SaleLogic& s) {
    Payment p = cash(s, "0");
    p.vipxf = m("9.99");
    p.payCard = "C1";
    return p;
  };
  // Both payments are built before either post, each taking 9.99 from C1, which holds 15. Only the
  // first can succeed, leaving 15 - 9.99 = 5.01.
  const Payment pa = pay(a), pb = pay(b);
  EXPECT_TRUE(a.post(pa));
  EXPECT_FALSE(b.post(pb));  // the card no longer holds 9.99
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip")), m("5.01"));
  // Drops the second till's connection before the test ends.
  other.con1.reset();
}

TEST_P(SaleTest, TouchPanelsAndReceiptData) {
  // A panel sells the goods' own code at the stock cost, whatever cbhs says; stopped goods
  // are not offered; a code that looks like a scale barcode is still a code.
  SetSysPara(db(), "cbhs", "1", "");
  // Category 02 is inserted before 01, yet categories() is expected to list 01's name first.
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('02', '粮油'), ('01', '饮料')");
  db().exec("UPDATE spzl SET lbid = '01' WHERE bm IN ('100001', '100009')");
  // 100002 is in category 01 but stopped, so categoryGoods("01") returns only 100001 and 100009.
  db().exec("UPDATE spzl SET lbid = '01', stoped = 1 WHERE bm = '100002'");
  db().exec("UPDATE spzl SET lbid = '02' WHERE bm = '2200123'");
  SaleLogic s(session, prompt);
  const RowSet cats = s.categories();
  ASSERT_EQ(cats.rowCount(), 2);
  EXPECT_EQ(cats.value(0, "lbname").toString(), "饮料");
  const RowSet goods = s.categoryGoods("01");
  ASSERT_EQ(goods.rowCount(), 2);
  EXPECT_EQ(goods.value(0, "bm").toString(), "100001");
  EXPECT_EQ(goods.value(1, "bm").toString(), "100009");

  ASSERT_EQ(s.enterPanel("100001"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT jj FROM SaleDetail_temp WHERE bm = '100001'")), m("5.5"));
  s.enter("6901");  // the keyboard entry follows cbhs: the purchase price
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT jj FROM SaleDetail_temp WHERE bm = '100001' ORDER BY saleid DESC LIMIT 1")),
            m("6"));
  ASSERT_EQ(s.enterPanel("2200123"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(col(s, 2, "sl"), m("1"));
  // One unit at 5, so the panel entry was not read as a scale label.
  EXPECT_EQ(col(s, 2, "sjxj"), m("5"));

  // MachineNo is changed before posting, and the receipt's memo_machineid then reads 07.
  session.MachineNo = "07";
  const QString dh = s.dh();
  Payment p = cash(s, "30");
  ASSERT_TRUE(s.post(p));
  // The receipt data for the posted sale holds its three detail lines and the header's shoukuan of
  // 30.
  const report::ReportData data = s.receiptData(dh);
  EXPECT_EQ(data.detail.rowCount(), 3);
  EXPECT_EQ(data.master.value("dh").toString(), dh);
  EXPECT_EQ(Money::fromVariant(data.master.value("shoukuan")), m("30"));
  EXPECT_EQ(data.named.value("memo_machineid").toString(), "07");
}

TEST_P(SaleTest, ReconnectKeepsTheSale) {
  SaleLogic a(session, prompt);
  // b is built before a reconnects. After the reconnect, a keeps its earlier line, and both
  // screens can still add lines.
  SaleLogic b(session, prompt);  // the other screen, prepared before the reconnect
  ASSERT_EQ(a.enter("100001"), SaleLogic::EntryResult::Added);
  EXPECT_TRUE(a.reconnect());
  EXPECT_EQ(prompt.last(), SaleLogic::kReconnected);
  EXPECT_EQ(a.lines().rowCount(), 1);
  ASSERT_EQ(a.enter("6902"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(a.lines().rowCount(), 2);
  EXPECT_EQ(b.enter("6901"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(b.lines().rowCount(), 1);
}

// Instantiates the parameterised SaleTest cases through the project's macro.
KELVO_DB_TEST(SaleTest);
