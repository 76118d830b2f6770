/*
 * Tests warehouse and partner (vendor and client) maintenance through WarehouseLogic and
 * PartnerLogic on a seeded database. It covers adding, editing and deleting warehouses, condition
 * and operator search, the picker search, and adding and editing partners. The prompt fixture
 * records messages and questions and returns queued answers, which shows whether a confirmation
 * was asked before a delete. PartnerListTest seeds four vendors, one stopped, whose numbers and
 * names are chosen so that text comparison and substring matches give distinct sets.
 */
#include <gtest/gtest.h>

#include "foundation/Db.h"
#include "masterdata/Partners.h"
#include "masterdata/Warehouses.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class WarehouseListTest : public DbTest {};

TEST_P(WarehouseListTest, AddEditAndDeleteRefusedWhileStockNamesIt) {
  WarehouseLogic w(db(), prompt);
  // A blank code or a blank name is refused; the blank code reports kEmpty.
  EXPECT_FALSE(w.add({" ", "主仓"}));
  EXPECT_EQ(prompt.last(), WarehouseLogic::kEmpty);
  EXPECT_FALSE(w.add({"01", "  "}));
  ASSERT_TRUE(w.add({"01", "主仓", 100, 5, 1000.5, 10}));
  EXPECT_EQ(prompt.last(), WarehouseLogic::kAdded);
  ASSERT_TRUE(w.add({"02", "分仓"}));
  // Edit trims the name, so ' 总仓 ' is stored as 总仓, and upsl goes from 100 to 200.
  ASSERT_TRUE(w.edit({"01", " 总仓 ", 200, 5, 1000, 10}));
  EXPECT_EQ(prompt.last(), WarehouseLogic::kChanged);
  const RowSet list = w.list();
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_EQ(list.value(0, "ckname").toString(), "总仓");
  EXPECT_DOUBLE_EQ(list.value(0, "upsl").toDouble(), 200);

  // A stock row of quantity 0 still keeps the warehouse.
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '01', 0, 0, 0)");
  // The stock check comes before the confirmation: with a yes queued, deletion is still refused
  // and no question is asked.
  prompt.answers = {true};
  EXPECT_FALSE(w.remove("01"));
  EXPECT_EQ(prompt.last(), WarehouseLogic::kHasStock);
  EXPECT_TRUE(prompt.questions.isEmpty());

  // Without stock, removal asks kConfirmDelete first: a no keeps the warehouse, and a yes deletes
  // it, leaving only 01.
  prompt.answers = {false};
  EXPECT_FALSE(w.remove("02"));
  EXPECT_EQ(prompt.questions, QStringList{WarehouseLogic::kConfirmDelete});
  prompt.answers = {true};
  EXPECT_TRUE(w.remove("02"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM ckzl").toInt(), 1);
}

KELVO_DB_TEST(WarehouseListTest);

class PartnerListTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Vendor 30 is stopped, and 北方12号 contains 12 in its name, which the picker test relies on.
    for (const auto& [id, name, stoped] :
         QList<std::tuple<QString, QString, int>>{{"12", "东方食品", 0},
                                                  {"123", "南方饮料", 0},
                                                  {"20", "北方12号", 0},
                                                  {"30", "西方烟酒", 1}})
      db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES (:v, :n, :s)",
                {{"v", id}, {"n", name}, {"s", stoped}});
    db().exec(
        "INSERT INTO client (cid, cname, stoped) VALUES ('12', '客户甲', 0), ('123', '客户乙', 0)");
  }
  static QStringList ids(const RowSet& rows, const QString& column) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, column).toString();
    out.sort();
    return out;
  }
};

TEST_P(PartnerListTest, SearchByConditionAndOperator) {
  PartnerLogic v(db(), prompt, PartnerKind::Vendor);
  struct Case {
    QString condition, op, content;
    bool stopped;
    QStringList expected;
  };
  // Numbers compare as text: '123' sorts before '20', so '> 20' gives only 30 and '< 123' only 12.
  const QList<Case> cases{
      {"所有", "=", "", true, {"12", "123", "20", "30"}},
      {"所有", "=", "", false, {"12", "123", "20"}},
      {"编号", "=", "12", true, {"12"}},
      {"编号", "<>", "12", false, {"123", "20"}},
      {"编号", ">", "20", true, {"30"}},
      {"编号", "<", "123", true, {"12"}},
      {"编号", ">=", "20", true, {"20", "30"}},
      {"编号", "<=", "123", true, {"12", "123"}},
      {"编号", "like", "12%", true, {"12", "123"}},
      {"名称", "like", "%方%", false, {"12", "123", "20"}},
      {"名称", "like", "%方%", true, {"12", "123", "20", "30"}},
      {"名称", "=", "西方烟酒", false, {}},
      // The content is a value, never part of the statement.
      {"名称", "=", "' OR 1=1 --", true, {}},
      // Neither conditions nor operators outside the lists reach the database.
      {"编号", "; DROP TABLE vendor", "1", true, {}},
      {"vid", "=", "12", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.condition + " " + c.op + " " + c.content).toStdString());
    EXPECT_EQ(ids(v.search(c.condition, c.op, c.content, c.stopped), "vid"), c.expected);
  }
  // No database error was recorded, so refused conditions and operators are rejected before any
  // statement runs.
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
  // searchSql maps 名称 to vname and 编号 to cid, binds the content as :neirong, and adds stoped = 0
  // only when stopped partners are excluded.
  EXPECT_EQ(*v.searchSql("名称", "like", false),
            "SELECT * FROM vendor WHERE vname like :neirong AND stoped = 0 ");
  PartnerLogic c(db(), prompt, PartnerKind::Client);
  EXPECT_EQ(*c.searchSql("编号", "=", true), "SELECT * FROM client WHERE cid = :neirong ");
  EXPECT_EQ(ids(c.search("编号", "=", "123", false), "cid"), QStringList{"123"});
}

TEST_P(PartnerListTest, PickerMatchesTheNumberExactlyAndTheNameAnywhere) {
  // The number must equal 12 exactly, while the name only has to contain it, so 20 matches through
  // 北方12号 and 123 does not. Empty text gives the non-stopped vendors, and stopped 30 is not
  // returned here.
  EXPECT_EQ(ids(PartnerLogic::pickerSearch(db(), PartnerKind::Vendor, "12"), "vid"),
            (QStringList{"12", "20"}));
  EXPECT_EQ(ids(PartnerLogic::pickerSearch(db(), PartnerKind::Vendor, ""), "vid"),
            (QStringList{"12", "123", "20"}));
  EXPECT_EQ(ids(PartnerLogic::pickerSearch(db(), PartnerKind::Vendor, "西方"), "vid"),
            QStringList{});
  EXPECT_EQ(ids(PartnerLogic::pickerSearch(db(), PartnerKind::Client, "12"), "cid"),
            QStringList{"12"});
  // Short keys map to a partner kind; a key with no kind gives an empty result.
  EXPECT_EQ(partnerKindOf("jh"), PartnerKind::Vendor);
  EXPECT_EQ(partnerKindOf("pfth"), PartnerKind::Client);
  EXPECT_FALSE(partnerKindOf("db"));
}

TEST_P(PartnerListTest, AddRefusesAUsedNumberAndBlankFieldsAndEditKeepsTheNumber) {
  PartnerLogic v(db(), prompt, PartnerKind::Vendor);
  // A number already in use is refused first; a blank name is refused with wording specific to the
  // partner kind.
  EXPECT_FALSE(v.add({"12", "重复"}));
  EXPECT_EQ(prompt.last(), PartnerLogic::kNumberUsed);
  EXPECT_FALSE(v.add({"40", "  "}));
  EXPECT_EQ(prompt.last(), "供应商名称或编号不能为空");
  ASSERT_TRUE(v.add({"40", "中原粮油", "郑州", "0371-1", "0371-2", "王五", "备注"}));
  EXPECT_EQ(prompt.last(), "增加供应商资料成功");
  RowSet one = v.one("40");
  ASSERT_EQ(one.rowCount(), 1);
  EXPECT_EQ(one.value(0, "man").toString(), "王五");
  EXPECT_EQ(one.value(0, "stoped").toInt(), 0);

  // Setting the last field to true stops the vendor, after which the picker no longer finds it.
  PartnerFields f{"40", "中原粮油公司", "郑州", "", "", "", "", true};
  ASSERT_TRUE(v.edit(f));
  EXPECT_EQ(prompt.last(), "修改供应商资料成功");
  one = v.one("40");
  EXPECT_EQ(one.value(0, "vname").toString(), "中原粮油公司");
  EXPECT_EQ(one.value(0, "stoped").toInt(), 1);
  EXPECT_TRUE(PartnerLogic::pickerSearch(db(), PartnerKind::Vendor, "40").isEmpty());

  PartnerLogic c(db(), prompt, PartnerKind::Client);
  EXPECT_FALSE(c.add({"50", ""}));
  EXPECT_EQ(prompt.last(), "客户名称或编号不能为空");
  ASSERT_TRUE(c.add({"50", "客户丙"}));
  EXPECT_EQ(prompt.last(), "增加客户资料成功");
}

KELVO_DB_TEST(PartnerListTest);
