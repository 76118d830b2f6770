/*
 * Checks SysPara, which reads settings from the syspara table with defaults, and SetSysPara, which
 * stores them. The cases cover defaults on an empty table, names matched without regard to case,
 * one row per name, and unusable values replaced by the default. readFlag is checked on its own.
 */
#include <gtest/gtest.h>

#include "foundation/AppConfig.h"
#include "foundation/SysPara.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class SysParaTest : public DbTest {};

TEST_P(SysParaTest, DefaultsWithoutRows) {
  SysPara p(db());
  EXPECT_EQ(p.sztm(), "22");
  EXPECT_DOUBLE_EQ(p.jfbl(), 10);
  EXPECT_EQ(p.xsws(), 1);
  EXPECT_DOUBLE_EQ(p.zdzk(), 0.7);
  EXPECT_FALSE(p.daohang());
  EXPECT_FALSE(p.dm().has_value());
  // With no row, the picture folder is pic under the user's data folder.
  EXPECT_EQ(p.picpath(), QDir(AppConfig::dataFolder()).filePath("pic"));
  EXPECT_TRUE(p.picpath().startsWith(AppConfig::dataFolder())) << p.picpath().toStdString();
  EXPECT_TRUE(p.seeme());
  EXPECT_FALSE(p.bxsyyy());
  EXPECT_FALSE(p.tjzsyh());
  EXPECT_EQ(p.cbhs(), 0);
  EXPECT_FALSE(p.kctx());
  EXPECT_FALSE(p.tuiHuoPwd().has_value());
}

TEST_P(SysParaTest, StoredValuesAndNamesWithoutCase) {
  SetSysPara(db(), "SZTM", "28", "散装条码前缀");
  SetSysPara(db(), "jfbl", "2.5", "多少钱积一分");
  SetSysPara(db(), "XSWS", "0", "前台小数保留位数");
  SetSysPara(db(), "zdzk", "0.85", "前台最低折扣");
  // -1 reads as true, as the readFlag cases below also show.
  SetSysPara(db(), "daohang", "-1", "是否使用导航");
  SetSysPara(db(), "seeme", "0", "前台只能看自己的收银记录");
  SetSysPara(db(), "BXSYYY", "1", "前台必须看营业员");
  SetSysPara(db(), "cbhs", "1", "成本核算方式式");
  SetSysPara(db(), "dm", "幸福超市", "店名");
  SysPara p(db());
  EXPECT_EQ(p.sztm(), "28");
  EXPECT_DOUBLE_EQ(p.jfbl(), 2.5);
  EXPECT_EQ(p.xsws(), 0);
  EXPECT_DOUBLE_EQ(p.zdzk(), 0.85);
  EXPECT_TRUE(p.daohang());
  EXPECT_FALSE(p.seeme());
  EXPECT_TRUE(p.bxsyyy());
  EXPECT_EQ(p.cbhs(), 1);
  EXPECT_EQ(p.dm().value_or(""), "幸福超市");
}

TEST_P(SysParaTest, StoringTwiceKeepsOneRowWithTheSecondValue) {
  SetSysPara(db(), "kctx", "0", "first");
  // Same name in other case: the row from the first call is updated, value and remark both.
  SetSysPara(db(), "KCTX", "-1", "库存提醒");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara WHERE paraname = 'kctx'").toInt(), 1);
  auto row = db().first("SELECT parameter, remark FROM syspara WHERE paraname = 'kctx'");
  EXPECT_EQ(row->value(0).toString(), "-1");
  EXPECT_EQ(row->value(1).toString(), "库存提醒");
  EXPECT_TRUE(SysPara(db()).kctx());
}

TEST_P(SysParaTest, UnusableValuesFallBackToTheDefault) {
  // xsws becomes ROUND digits and jfbl a divisor: only sound values are taken.
  SetSysPara(db(), "xsws", "2; DROP TABLE spzl", "");
  SetSysPara(db(), "jfbl", "0", "");
  SetSysPara(db(), "zdzk", "abc", "");
  SysPara p(db());
  // A value with text after the digits is not taken as 2.
  EXPECT_EQ(p.xsws(), 1);
  EXPECT_DOUBLE_EQ(p.jfbl(), 10);
  EXPECT_DOUBLE_EQ(p.zdzk(), 0.7);
}

// Instantiates the TEST_P cases of SysParaTest; without it none of them run.
KELVO_DB_TEST(SysParaTest);

TEST(SysParaFlag, ReadsFlagText) {
  struct Case {
    const char* text;
    bool yes;
  };
  // Non-zero numbers, with or without spaces around them, read as true; 0, empty text and a word
  // read as false.
  for (const Case& c : {Case{"-1", true}, Case{"0", false}, Case{"1", true}, Case{" -1 ", true}, Case{"", false},
                        Case{"yes", false}, Case{"2", true}}) {
    EXPECT_EQ(SysPara::readFlag(QString::fromLatin1(c.text)), c.yes) << c.text;
  }
}
