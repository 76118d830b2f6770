/*
 * Tests MemberLogic on the vip table. check validates fields in a fixed order for EditorMode Add
 * or Edit. add, edit and createBatch write trimmed cards stamped with the session user and the
 * clock, and search lists cards by a named condition and operator. findAtTill and choose pick a
 * card at the till, and addPoints and convertPoints change its points and balance. One MemberLogic
 * built from the session and prompt serves each test.
 */
#include <gtest/gtest.h>

#include "foundation/Db.h"
#include "members/Members.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using L = MemberLogic;

class MemberTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // ctime comes from the fixture's clock, while the conversion log's zhdate takes this
    // LoginDate.
    session.CurrentUserId = QStringLiteral("ADMIN");
    session.LoginDate = QDate(2026, 12, 10);
    // 01 converts 100 points into 10 yuan; 02 converts nothing.
    db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf, jfzje, qzjf, zhje) VALUES "
              "('01', '积分卡', 3, 1, 1, 1, 100, 10), ('02', '九五折', 2, 0.95, 0, 0, 0, 0)");
  }
  MemberFields card(const QString& bh, const QString& vipid, const QString& name = QStringLiteral("张三"),
                    const QString& type = QStringLiteral("01")) {
    MemberFields f;
    f.bh = bh;
    f.vipid = vipid;
    f.vipname = name;
    f.yhktypeid = type;
    return f;
  }
  void addCard(const MemberFields& f) {
    // A fatal assertion here only leaves the helper, so the calling test keeps running after a
    // failed add.
    ASSERT_TRUE(logic.check(f, EditorMode::Add)) << prompt.last().toStdString();
    ASSERT_TRUE(logic.add(f));
  }
  // The SQL fragment is spliced in as written and only bh is bound. It sets columns the editor
  // cannot, such as jf, balance and stoped.
  void setCard(const QString& bh, const QString& sql, const Params& extra = {}) {
    Params p = extra;
    p << qMakePair(QStringLiteral("bh"), QVariant(bh));
    db().exec("UPDATE vip SET " + sql + " WHERE bh = :bh", p);
  }
  std::optional<QSqlRecord> vip(const QString& bh) {
    return db().first("SELECT * FROM vip WHERE bh = :bh", {{"bh", bh}});
  }
  QStringList numbers(const RowSet& rows, const QString& column = QStringLiteral("bh")) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, column).toString();
    return out;
  }
  int count(const QString& table) { return db().scalar("SELECT COUNT(*) FROM " + table).toInt(); }
  // Returns -1 when no row has that card number, which convertPoints treats as no selection.
  int rowOf(const RowSet& rows, const QString& vipid) {
    for (int r = 0; r < rows.rowCount(); ++r)
      if (rows.value(r, "vipid").toString() == vipid) return r;
    return -1;
  }
  L logic{session, prompt};
};

TEST_P(MemberTest, AddWritesTheTrimmedCardActiveWithoutPoints) {
  MemberFields f = card(" 101 ", " A101 ", QStringLiteral(" 张三 "));
  f.sex = QStringLiteral("男");
  f.tel = " 010-1 ";
  f.mobile = " 13800000001 ";
  f.birthday = QDate(1990, 5, 6);
  f.address = QStringLiteral(" 北京 ");
  f.remark = " vip ";
  // stoped is ignored on add, and jf starts at 0.
  f.stoped = true;  // a new card starts active whatever the box says
  addCard(f);
  EXPECT_EQ(prompt.messages, QStringList{L::kAdded});
  const auto r = vip("101");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value("vipid").toString(), "A101");
  EXPECT_EQ(r->value("vipname").toString(), "张三");
  EXPECT_EQ(r->value("tel").toString(), "010-1");
  EXPECT_EQ(r->value("mobile").toString(), "13800000001");
  EXPECT_EQ(r->value("address").toString(), "北京");
  EXPECT_EQ(r->value("remark").toString(), "vip");
  EXPECT_EQ(Db::toDateTime(r->value("birthday")).date(), QDate(1990, 5, 6));
  EXPECT_EQ(Db::toDateTime(r->value("ctime")), QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15)));
  EXPECT_EQ(r->value("createid").toString(), "ADMIN");
  EXPECT_EQ(r->value("stoped").toInt(), 0);
  EXPECT_EQ(r->value("jf").toDouble(), 0);
  EXPECT_EQ(r->value("yhktypeid").toString(), "01");
}

TEST_P(MemberTest, EditorChecksInOrder) {
  addCard(card("101", "A101"));
  prompt.clear();
  struct Case {
    const char* what;
    MemberFields fields;
    EditorMode mode;
    QString message;  // empty: accepted
  };
  const auto Add = EditorMode::Add, Edit = EditorMode::Edit;
  // Checks run in order: card number together with name, then name, type, number, an existing
  // number, and an existing card number. Card numbers compare without case, so "a101" collides
  // with A101. A taken bh is reported as kNumberExists before a card-number clash. Edit skips the
  // duplicate checks but still needs a type.
  const QList<Case> cases{
      {"card number and name empty", card("102", " ", ""), Add, L::kCardEmpty},
      {"name empty", card("102", "A102", " "), Add, L::kNameEmpty},
      {"type empty", card("102", "A102", "李四", " "), Add, L::kTypeEmpty},
      {"number empty", card(" ", "A102"), Add, L::kNumberEmpty},
      {"number exists", card("101", "A102"), Add, L::kNumberExists},
      {"number exists in other case and card too", card("101", "a101"), Add, L::kNumberExists},
      {"card number exists under another number", card("102", "a101"), Add, L::kCardExists},
      {"a quote is a value", card("1'02", "A'102"), Add, {}},
      {"new card", card("102", "A102"), Add, {}},
      {"editing does not look for duplicates", card("101", "A101"), Edit, {}},
      {"editing still needs a type", card("101", "A101", "张三", ""), Edit, L::kTypeEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.clear();
    EXPECT_EQ(logic.check(c.fields, c.mode), c.message.isEmpty());
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
  // check never writes, whatever it accepts.
  EXPECT_EQ(count("vip"), 1);
}

TEST_P(MemberTest, EditToAnotherCardsNumberFailsAndChangesNothing) {
  addCard(card("101", "A101", QStringLiteral("张三")));
  addCard(card("102", "A102", QStringLiteral("李四")));
  prompt.clear();

  // Taking another card's card number is refused at the key; the edit reports kEditFailed and
  // leaves the row as it was.
  MemberFields f = card("102", "A101", QStringLiteral("李四改"));
  EXPECT_FALSE(logic.edit(f));
  EXPECT_EQ(prompt.messages, QStringList{L::kEditFailed});
  EXPECT_EQ(vip("102")->value("vipid").toString(), "A102");
  EXPECT_EQ(vip("102")->value("vipname").toString(), QStringLiteral("李四"));

  prompt.clear();
  // A valid edit trims the texts and writes stoped, mobile and type; the other card is untouched.
  f = card("102", " A103 ", QStringLiteral(" 李四改 "), "02");
  f.stoped = true;
  f.mobile = "139";
  EXPECT_TRUE(logic.edit(f));
  EXPECT_EQ(prompt.messages, QStringList{L::kEdited});
  const auto r = vip("102");
  EXPECT_EQ(r->value("vipid").toString(), "A103");
  EXPECT_EQ(r->value("vipname").toString(), QStringLiteral("李四改"));
  EXPECT_EQ(r->value("stoped").toInt(), 1);
  EXPECT_EQ(r->value("yhktypeid").toString(), "02");
  EXPECT_EQ(vip("101")->value("vipname").toString(), QStringLiteral("张三"));
}

TEST_P(MemberTest, AddingATakenCardNumberIsRefused) {
  addCard(card("101", "A101"));
  prompt.clear();
  EXPECT_FALSE(logic.check(card("999", "A101"), EditorMode::Add));
  EXPECT_EQ(prompt.messages, QStringList{L::kCardExists});
  // Past the check (another till was quicker) the key refuses it with the error box.
  EXPECT_FALSE(logic.add(card("999", "A101")));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
  EXPECT_EQ(count("vip"), 1);
}

class MemberSearchTest : public MemberTest {
protected:
  void SetUp() override {
    MemberTest::SetUp();
    if (IsSkipped()) return;
    struct Row {
      const char *bh, *vipid, *name, *sex, *tel, *mobile, *type;
    };
    for (const Row& r : {Row{"101", "A101", "张三", "男", "010-1", "13800000001", "01"},
                         Row{"102", "A102", "李四", "女", "010-2", "13800000002", "02"},
                         Row{"103", "B103", "张小明", "男", "020-3", "13900000003", "01"}}) {
      MemberFields f = card(r.bh, r.vipid, QString::fromUtf8(r.name), r.type);
      f.sex = QString::fromUtf8(r.sex);
      f.tel = r.tel;
      f.mobile = r.mobile;
      addCard(f);
    }
    // Card 102 is stopped with direct SQL so the search cases can include or hide it.
    setCard("102", "stoped = 1");
    prompt.clear();
  }
};

TEST_P(MemberSearchTest, EveryConditionAndOperator) {
  struct Case {
    QString condition, op, value;
    bool stopped;
    QStringList expected;
  };
  // "所有" lists every card whatever the operator and value, and the last argument decides whether
  // stopped cards are included. Text compares ignore case. A quote in the value is matched as
  // text. Phone numbers compare as text, so "020-3" sorts after "010-2".
  const QList<Case> cases{
      {"所有", "=", "", true, {"101", "102", "103"}},
      {"所有", "like", "ignored", false, {"101", "103"}},
      {"编号", "=", "102", true, {"102"}},
      {"编号", "=", "102", false, {}},
      {"卡号", "=", "a101", true, {"101"}},  // text compares without case
      {"卡号", "like", "A%", true, {"101", "102"}},
      {"姓名", "like", "张%", true, {"101", "103"}},
      {"姓名", "=", "张'", true, {}},
      {"性别", "<>", "男", true, {"102"}},
      {"固话", ">", "010-2", true, {"103"}},
      {"固话", "<=", "010-2", true, {"101", "102"}},
      {"手机", ">=", "13900000000", true, {"103"}},
      {"手机", "<", "13900000000", false, {"101"}},
      {"优惠卡类别", "=", "01", true, {"101", "103"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.condition + " " + c.op + " " + c.value).toStdString());
    const auto rows = logic.search(c.condition, c.op, c.value, c.stopped);
    ASSERT_TRUE(rows);
    EXPECT_EQ(numbers(*rows), c.expected);
  }
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
  const auto all = logic.search("所有", "", "", true);
  // Rows carry the type name joined from yhktype.
  EXPECT_EQ(all->value(0, "yhktypename").toString(), QStringLiteral("积分卡"));  // for the "VIP" report
}

TEST_P(MemberSearchTest, OperatorsAndConditionsOutsideTheListsAreRefused) {
  // Only names from the fixed condition and operator lists are accepted. Anything else returns an
  // empty result with kBadCondition, and no row is touched.
  const QList<QPair<QString, QString>> bad{{"编号", "= '101' OR 1=1 --"},
                                           {"编号", "LIKE"},
                                           {"编号", ""},
                                           {"bh", "="},
                                           {"vip.bh = bh --", "="}};
  for (const auto& [condition, op] : bad) {
    prompt.clear();
    EXPECT_FALSE(logic.search(condition, op, "101", true).has_value());
    EXPECT_EQ(prompt.messages, QStringList{L::kBadCondition});
  }
  EXPECT_EQ(count("vip"), 3);
}

TEST_P(MemberSearchTest, StoppedCardsAreListedButNotChosenAtTheTill) {
  EXPECT_TRUE(numbers(*logic.search("所有", "=", "", true)).contains("102"));

  // The till search lists stopped cards too and matches a substring of the card number, name or
  // mobile.
  const RowSet all = logic.findAtTill("");
  EXPECT_EQ(numbers(all), QStringList({"101", "102", "103"}));
  EXPECT_EQ(numbers(logic.findAtTill("0000003")), QStringList{"103"});  // mobile
  EXPECT_EQ(numbers(logic.findAtTill(QStringLiteral("张"))), QStringList({"101", "103"}));
  EXPECT_EQ(numbers(logic.findAtTill("b10")), QStringList{"103"});  // card number

  const RowSet stopped = logic.findAtTill(QStringLiteral("李四"));
  ASSERT_EQ(stopped.rowCount(), 1);
  // Choosing a stopped card or row -1 is refused with a message.
  EXPECT_FALSE(logic.choose(stopped, 0));
  EXPECT_EQ(prompt.messages, QStringList{L::kCardStopped});
  prompt.clear();
  EXPECT_FALSE(logic.choose(all, -1));
  EXPECT_EQ(prompt.messages, QStringList{L::kChooseCard});
  prompt.clear();

  setCard("103", "jf = 250, balance = 12.5");
  const RowSet one = logic.findAtTill("B103");
  // The chosen card carries its type's discount and conversion settings together with the points
  // and balance set just before.
  const auto chosen = logic.choose(one, 0);
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(chosen->vipid, "B103");
  EXPECT_EQ(chosen->vipname, QStringLiteral("张小明"));
  EXPECT_EQ(chosen->type, 3);
  EXPECT_DOUBLE_EQ(chosen->zkl, 1.0);
  EXPECT_TRUE(chosen->jf);
  EXPECT_TRUE(chosen->jfzje);
  EXPECT_DOUBLE_EQ(chosen->qzjf, 100);
  EXPECT_DOUBLE_EQ(chosen->zhje, 10);
  EXPECT_DOUBLE_EQ(chosen->points, 250);
  EXPECT_DOUBLE_EQ(chosen->balance, 12.5);
}

TEST_P(MemberTest, BatchGivesNumberCardAndNameTheRunningNumber) {
  // The range is inclusive and trimmed, and each new card uses the running number as bh, card
  // number and name.
  ASSERT_TRUE(logic.createBatch(" 1001 ", "1003", "02"));
  EXPECT_EQ(prompt.messages, QStringList{L::kBatchDone});
  const RowSet rows = *logic.search("所有", "", "", true);
  EXPECT_EQ(numbers(rows), QStringList({"1001", "1002", "1003"}));
  EXPECT_EQ(numbers(rows, "vipid"), QStringList({"1001", "1002", "1003"}));
  EXPECT_EQ(numbers(rows, "vipname"), QStringList({"1001", "1002", "1003"}));
  for (int r = 0; r < rows.rowCount(); ++r) {
    EXPECT_EQ(rows.value(r, "yhktypeid").toString(), "02");
    EXPECT_EQ(rows.value(r, "createid").toString(), "ADMIN");
    EXPECT_EQ(rows.value(r, "stoped").toInt(), 0);
    EXPECT_EQ(rows.value(r, "jf").toDouble(), 0);
    EXPECT_EQ(Db::toDateTime(rows.value(r, "ctime")), QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15)));
  }
}

TEST_P(MemberTest, ACollidingBatchCreatesNothing) {
  // Existing numbers as bh or as card number, inside ranges that cross a digit count.
  addCard(card("X1", "1002"));
  addCard(card("999", "Y2"));
  addCard(card("1500abc", "1500"));  // only the card number is a number of the range
  prompt.clear();
  struct Case {
    QString start, end;
  };
  for (const Case& c : {Case{"1000", "1005"}, Case{"990", "1000"}, Case{"1499", "1501"}, Case{"5", "1002"}}) {
    SCOPED_TRACE((c.start + "-" + c.end).toStdString());
    prompt.clear();
    EXPECT_FALSE(logic.createBatch(c.start, c.end, "01"));
    EXPECT_EQ(prompt.messages, QStringList{L::kBatchFailed});
    EXPECT_EQ(count("vip"), 3);
  }
  // Next to them, and a text that only looks like a number of the range, is free.
  addCard(card("01001", "Z3"));
  prompt.clear();
  EXPECT_TRUE(logic.createBatch("1003", "1004", "01"));
  EXPECT_TRUE(logic.createBatch("1001", "1001", "01"));
  EXPECT_EQ(count("vip"), 7);
}

TEST_P(MemberTest, BatchNumbersAreChecked) {
  struct Case {
    QString start, end, message;
  };
  // Only plain decimal digits without a leading zero are accepted; sign, point and exponent forms
  // give the hint. A number too large for a whole number fails outright. The start may not exceed
  // the end, and at most kBatchLimit cards may be made at once.
  const QList<Case> cases{
      {"", "5", L::kBatchNumbersMissing},
      {"5", " ", L::kBatchNumbersMissing},
      {"0123", "200", L::kBatchNumberHint},
      {"12a", "13", L::kBatchNumberHint},
      {"A12", "13", L::kBatchNumberHint},
      {"-5", "3", L::kBatchNumberHint},
      {"1.5", "3", L::kBatchNumberHint},
      {"1e3", "2000", L::kBatchNumberHint},
      {"99999999999999999999", "99999999999999999999", L::kBatchFailed},  // beyond whole numbers
      {"20", "10", L::kBatchStartAfterEnd},
      {"1", "100001", L::kBatchTooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.start + "-" + c.end).toStdString());
    prompt.clear();
    EXPECT_FALSE(logic.checkBatch(c.start, c.end));
    EXPECT_EQ(prompt.messages, QStringList{c.message});
  }
  prompt.clear();
  // 1 to 100000 is exactly kBatchLimit cards; one card (7 to 7) is also allowed.
  const auto largest = logic.checkBatch("1", "100000");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->end - largest->start + 1, L::kBatchLimit);
  EXPECT_TRUE(logic.checkBatch("7", "7"));
  EXPECT_TRUE(prompt.messages.isEmpty());
  // createBatch runs the same checks and writes nothing on refusal.
  EXPECT_FALSE(logic.createBatch("20", "10", "01"));
  EXPECT_EQ(count("vip"), 0);
}

TEST_P(MemberTest, AddingPoints) {
  addCard(card("101", "A101"));
  setCard("101", "jf = 40");
  struct Case {
    QString text, message;
    double after;
  };
  // 0 is accepted and changes nothing, and a negative value is refused. Non-whole text is reported
  // with the text before the message. " 12 " is trimmed and added: 40 + 12 = 52.
  const QList<Case> cases{
      {"0", L::kPointsAdded, 40},
      {"-5", L::kPointsNegative, 40},
      {"abc", "abc" + L::kNotWholeNumber, 40},
      {"2.5", "2.5" + L::kNotWholeNumber, 40},
      {" 12 ", L::kPointsAdded, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    prompt.clear();
    EXPECT_EQ(logic.addPoints("101", c.text), c.message == L::kPointsAdded);
    EXPECT_EQ(prompt.messages, QStringList{c.message});
    EXPECT_DOUBLE_EQ(vip("101")->value("jf").toDouble(), c.after);
  }
}

TEST_P(MemberTest, PointsConversionConvertsOneStep) {
  addCard(card("101", "A101"));
  setCard("101", "jf = 250, balance = 5");
  prompt.clear();
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 6)));

  // Declined: nothing changes.
  prompt.answers = {false};
  RowSet rows = logic.findAtTill("A101");
  // The question is built from the type's qzjf and zhje, and declining changes nothing and logs
  // nothing.
  EXPECT_FALSE(logic.convertPoints(rows, 0));
  EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("你确定要扣100分转换为10元电子消费券吗?")});
  EXPECT_DOUBLE_EQ(vip("101")->value("jf").toDouble(), 250);
  EXPECT_EQ(count("jfzjejl"), 0);

  prompt.clear();
  prompt.answers = {true};
  // One step takes qzjf from the points and adds zhje to the balance: 250 to 150 and 5 to 15. The
  // log keeps the points before the step, the points taken, the amount and the user.
  EXPECT_TRUE(logic.convertPoints(rows, 0));
  EXPECT_EQ(prompt.messages,
            QStringList({QStringLiteral("你确定要扣100分转换为10元电子消费券吗?"), L::kConverted}));
  const auto card = vip("101");
  EXPECT_DOUBLE_EQ(card->value("jf").toDouble(), 150);
  EXPECT_DOUBLE_EQ(card->value("balance").toDouble(), 15);
  ASSERT_EQ(count("jfzjejl"), 1);
  const auto log = db().first("SELECT * FROM jfzjejl");
  EXPECT_EQ(log->value("vipid").toString(), "A101");
  EXPECT_DOUBLE_EQ(log->value("yuanjf").toDouble(), 250);
  EXPECT_DOUBLE_EQ(log->value("zhjf").toDouble(), 100);
  EXPECT_DOUBLE_EQ(log->value("zhje").toDouble(), 10);
  EXPECT_EQ(log->value("userid").toString(), "ADMIN");
  EXPECT_EQ(Db::toDateTime(log->value("zhdate")).date(), QDate(2026, 12, 10));
  EXPECT_EQ(Db::toDateTime(log->value("zhtime")), QDateTime(QDate(2026, 12, 12), QTime(14, 5, 6)));

  // The listed row still says 250, but the card now holds 150: one more step, then none.
  prompt.clear();
  prompt.answers = {true, true};
  EXPECT_TRUE(logic.convertPoints(rows, 0));
  EXPECT_FALSE(logic.convertPoints(rows, 0));
  EXPECT_EQ(prompt.messages.last(), QStringLiteral("此卡的分数为50,未达到转换分数100,不能转换"));
  EXPECT_DOUBLE_EQ(vip("101")->value("jf").toDouble(), 50);
  EXPECT_DOUBLE_EQ(vip("101")->value("balance").toDouble(), 25);
  EXPECT_EQ(count("jfzjejl"), 2);
}

TEST_P(MemberTest, PointsConversionRefusals) {
  addCard(card("101", "A101"));
  addCard(card("102", "A102", QStringLiteral("李四"), "02"));
  addCard(card("103", "A103"));
  setCard("101", "jf = 500, stoped = 1");
  setCard("102", "jf = 500");
  // A type changed outside the editor to convert 0 points must not mint money.
  db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf, jfzje, qzjf, zhje) VALUES "
            "('09', '坏', 3, 1, 1, 1, 0, 10)");
  setCard("103", "jf = 500, yhktypeid = '09'");
  prompt.clear();
  prompt.answers = {true, true, true, true};
  const RowSet rows = logic.findAtTill("");
  // Row -1 is refused without any message.
  EXPECT_FALSE(logic.convertPoints(rows, -1));
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_FALSE(logic.convertPoints(rows, rowOf(rows, "A101")));
  EXPECT_FALSE(logic.convertPoints(rows, rowOf(rows, "A102")));
  EXPECT_FALSE(logic.convertPoints(rows, rowOf(rows, "A103")));
  // The stopped card is refused first, then type 02, which has no conversion, and the zero-point
  // type; no log row is written and no balance grows.
  EXPECT_EQ(prompt.messages, QStringList({L::kCardStopped, L::kCannotConvert, L::kCannotConvert}));
  EXPECT_EQ(count("jfzjejl"), 0);
  EXPECT_DOUBLE_EQ(db().scalar("SELECT SUM(balance) FROM vip").toDouble(), 0);
}

KELVO_DB_TEST(MemberTest);
KELVO_DB_TEST(MemberSearchTest);
