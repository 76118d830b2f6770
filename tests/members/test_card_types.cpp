/*
 * Tests CardTypeLogic over the yhktype table. applyKind sets the fields that follow from a card
 * kind, and check validates the editor's fields in a fixed order, reporting only the first
 * failure. add and edit write trimmed values, codeTaken looks up a code as the editor's box is
 * left, and canEdit and pickerRows serve the list and picker. logic() builds a new CardTypeLogic
 * on every call, so only the database and the prompt carry state between calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/Db.h"
#include "members/CardTypes.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using L = CardTypeLogic;

class CardTypeTest : public DbTest {
protected:
  // Only code and name are filled; every other field keeps its default.
  CardType sample(const QString& id = QStringLiteral("10")) {
    CardType t;
    t.id = id;
    t.name = QStringLiteral("金卡");
    return t;
  }
  QSqlRecord row(const QString& id) {
    // A missing row fails the test but still returns an empty record, so later lookups do not
    // crash.
    auto r = db().first("SELECT * FROM yhktype WHERE yhktypeid = :id", {{"id", id}});
    EXPECT_TRUE(r.has_value());
    return r.value_or(QSqlRecord());
  }
  L logic() { return L(db(), prompt); }
};

TEST_P(CardTypeTest, PointsCardIsSavedWithRateOneAndEarnsPoints) {
  CardType t = sample(" 30 ");
  t.name = QStringLiteral(" 积分卡 ");
  t.zkl = 0.8;
  // applyKind runs before the rate is overwritten, so the saved rate of 1.0 shows that saving, not
  // only applyKind, forces the rate for a points card.
  t.applyKind(kPointsCard);
  t.zkl = 0.7;  // a rate left in the box does not reach a points card
  ASSERT_TRUE(logic().check(t));
  ASSERT_TRUE(logic().add(t));
  const QSqlRecord r = row("30");
  EXPECT_EQ(r.value("yhktypename").toString(), "积分卡");
  // Type 3 is the stored value for a points card, and jf 1 marks it as earning points.
  EXPECT_EQ(r.value("type").toInt(), 3);
  EXPECT_DOUBLE_EQ(r.value("zkl").toDouble(), 1.0);
  EXPECT_EQ(r.value("jf").toInt(), 1);
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_P(CardTypeTest, EditorChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(CardType&)> change;
    QString message;  // empty: accepted
  };
  // Code is checked before name, so clearing both reports kCodeEmpty. A discount rate must be
  // below 1, while a member-price card is accepted at rate 1. With jfzje set, both qzjf and zhje
  // must be positive; without it, zeros pass.
  const QList<Case> cases{
      {"code and name empty", [](CardType& t) { t.id = "  "; t.name = ""; }, L::kCodeEmpty},
      {"name empty", [](CardType& t) { t.name = " "; }, L::kNameEmpty},
      {"discount 1.00", [](CardType& t) { t.applyKind(kDiscount); t.zkl = 1.0; }, L::kRateTooHigh},
      {"discount 0.95", [](CardType& t) { t.applyKind(kDiscount); t.zkl = 0.95; }, {}},
      {"member price at rate 1", [](CardType& t) { t.applyKind(kMemberPrice); }, {}},
      {"conversion of 0 points", [](CardType& t) { t.jfzje = true; t.qzjf = 0; t.zhje = 5; }, L::kConversionValues},
      {"conversion to 0 yuan", [](CardType& t) { t.jfzje = true; t.qzjf = 100; t.zhje = 0; }, L::kConversionValues},
      {"conversion 100 to 5", [](CardType& t) { t.jfzje = true; t.qzjf = 100; t.zhje = 5; }, {}},
      {"zero values without the flag", [](CardType& t) { t.jfzje = false; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.clear();
    CardType t = sample();
    c.change(t);
    EXPECT_EQ(logic().check(t), c.message.isEmpty());
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST_P(CardTypeTest, DuplicateCodeIsCaughtWhenLeavingTheBoxAndByTheKey) {
  ASSERT_TRUE(logic().add(sample("01")));
  // The code is trimmed before lookup, and the message is raised by codeTaken itself.
  EXPECT_TRUE(logic().codeTaken(" 01 "));
  EXPECT_EQ(prompt.messages, QStringList{L::kCodeExists});
  prompt.clear();
  EXPECT_FALSE(logic().codeTaken("02"));
  // The text is bound as a parameter, so the quote and OR are matched literally and find nothing.
  EXPECT_FALSE(logic().codeTaken("0'1 OR '1'='1"));  // a value, never SQL
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_TRUE(prompt.dbErrors.isEmpty());

  // Adding without the check reaches the key, which refuses the duplicate; the failure is reported
  // once as a database error and the table keeps one row.
  EXPECT_FALSE(logic().add(sample("01")));
  EXPECT_EQ(prompt.dbErrors.size(), 1);
  EXPECT_EQ(logic().list().rowCount(), 1);
}

TEST_P(CardTypeTest, EditUpdatesByCodeAndRefusesAnEmptyList) {
  EXPECT_FALSE(logic().canEdit(RowSet()));
  // A set that is not open and an open set with no rows are both refused with kNotOpen.
  EXPECT_FALSE(logic().canEdit(RowSet({"yhktypeid"}, {})));
  EXPECT_EQ(prompt.messages, QStringList({L::kNotOpen, L::kNotOpen}));
  prompt.clear();

  ASSERT_TRUE(logic().add(sample("01")));
  ASSERT_TRUE(logic().add(sample("02")));
  const RowSet rows = logic().list();
  ASSERT_TRUE(logic().canEdit(rows));
  // The list is ordered by code, so row 0 is "01".
  CardType t = CardType::fromRow(rows, 0);
  EXPECT_EQ(t.id, "01");
  t.name = QStringLiteral(" 九折卡 ");
  t.applyKind(kDiscount);
  t.zkl = 0.9;
  t.jfzje = true;
  t.qzjf = 200;
  t.zhje = 10;
  t.bz = QStringLiteral(" 整单九折 ");
  // The update is keyed by code: name and note are trimmed, and all conversion fields are written.
  ASSERT_TRUE(logic().edit(t));
  EXPECT_EQ(prompt.messages, QStringList{L::kEdited});
  const CardType back = CardType::fromRow(logic().list(), 0);
  EXPECT_EQ(back.name, "九折卡");
  EXPECT_EQ(back.type, kDiscount);
  EXPECT_DOUBLE_EQ(back.zkl, 0.9);
  EXPECT_EQ(back.bz, "整单九折");
  EXPECT_TRUE(back.jfzje);
  EXPECT_DOUBLE_EQ(back.qzjf, 200);
  EXPECT_DOUBLE_EQ(back.zhje, 10);
  EXPECT_EQ(CardType::fromRow(logic().list(), 1).name, "金卡");  // the other type untouched

  const RowSet picker = logic().pickerRows();
  EXPECT_EQ(picker.columns(), QStringList({"yhktypeid", "yhktypename"}));
  EXPECT_EQ(picker.value(0, "yhktypename").toString(), "九折卡");
}

KELVO_DB_TEST(CardTypeTest);
