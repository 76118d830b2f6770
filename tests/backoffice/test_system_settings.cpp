/*
 * Tests SystemSettings, which loads one set of values from the syspara table and from the
 * ini-backed AppConfig and saves them back to both. load fills in defaults where a parameter is
 * absent or unreadable. save checks the discount and the point rate first and then writes; a
 * configuration that cannot be written leaves syspara as it was. Saved values are read back both
 * through SysPara, as the rest of the program sees them, and through a fresh load.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <QTemporaryDir>

#include "backoffice/SystemSettings.h"
#include "foundation/AppConfig.h"
#include "foundation/SysPara.h"
#include "support/DbFixture.h"

using namespace kelvo;

namespace {

class SystemSettingsTest : public test::DbTest {
 protected:
  QString parameter(const QString& name) {
    return db().scalar("SELECT parameter FROM syspara WHERE paraname = :n", {{"n", name}}).toString();
  }
  int rows() { return db().scalar("SELECT COUNT(*) FROM syspara").toInt(); }

  // Declared before config, so the temporary folder exists when the config path is built from it.
  // Each test gets its own ini file.
  QTemporaryDir dir;
  AppConfig config{dir.filePath("KVconfig.ini")};
};

TEST_P(SystemSettingsTest, ConfirmingUnchangedOnAFreshDatabaseKeepsWhatIsInForce) {
  SystemSettings s(session, config, prompt);
  const SystemSettingsValues v = s.load();
  // A fresh database has no syspara rows, so every value shown here is load's default.
  EXPECT_EQ(v.machine, "01");
  EXPECT_EQ(v.sztm, "22");
  EXPECT_EQ(v.jfbl, "10");
  EXPECT_EQ(v.xsws, 1);
  EXPECT_EQ(v.zdzk, "0.70");
  EXPECT_EQ(v.picpath, QDir(AppConfig::dataFolder()).filePath("pic"));
  EXPECT_TRUE(v.seeme);
  EXPECT_FALSE(v.daohang);
  EXPECT_FALSE(v.tjzsyh);
  EXPECT_FALSE(v.kctx);
  EXPECT_FALSE(v.bxsyyy);
  EXPECT_TRUE(v.dm.isEmpty());

  // Saving the unchanged defaults writes all 16 parameters and shows no message.
  ASSERT_TRUE(s.save(v));
  EXPECT_TRUE(prompt.messages.isEmpty());
  SysPara p(db());
  // A true flag is stored as -1, and SysPara reads it back as true.
  EXPECT_EQ(parameter("seeme"), "-1");
  EXPECT_TRUE(p.seeme());
  EXPECT_FALSE(p.daohang());
  EXPECT_FALSE(p.tjzsyh());
  EXPECT_FALSE(p.kctx());
  // The discount text 0.70 is stored and read back as 0.7.
  EXPECT_EQ(p.zdzk(), 0.7);
  EXPECT_EQ(p.jfbl(), 10);
  EXPECT_EQ(p.xsws(), 1);
  // Without a shop name the till keeps its own caption.
  EXPECT_FALSE(p.dm().has_value());
  EXPECT_FALSE(p.czyy());
  EXPECT_EQ(p.czyylb().size(), 5);  // the reasons offered until the shop sets its own
  // Shifts: opened by themselves when selling starts, no blind count, the offered reasons.
  EXPECT_TRUE(p.zdkb());
  EXPECT_FALSE(p.mdjb());
  EXPECT_EQ(p.sfkyy().size(), 4);
  EXPECT_EQ(rows(), 16);
  // The remark is checked exactly as save writes it.
  EXPECT_EQ(db().scalar("SELECT remark FROM syspara WHERE paraname = 'cbhs'").toString(), "成本核算方式式");
  AppConfig reread(config.path());
  // The machine number and the skin choice go to the ini file, not to syspara.
  EXPECT_EQ(reread.backOfficeMachine(), "01");
  EXPECT_FALSE(reread.useSkin());
}

TEST_P(SystemSettingsTest, ChangesAreStoredAndShownAgain) {
  SystemSettings s(session, config, prompt);
  SystemSettingsValues v = s.load();
  // The machine number is trimmed from '  07 ' to '07', and the session takes the new number at
  // once.
  v.machine = "  07 ";
  v.sztm = "23";
  v.jfbl = "5";
  v.xsws = 0;
  v.zdzk = "0.85";
  v.dm = "幸福超市";
  v.cbhs = 1;
  v.skin = true;
  v.seeme = false;
  v.kctx = true;
  v.czyy = true;
  // Reasons are trimmed and empty ones dropped, so three entries come back as two.
  v.czyylb = {" 顾客退货 ", "", "店长批准"};
  ASSERT_TRUE(s.save(v));
  EXPECT_EQ(session.MachineNo, "07");
  AppConfig reread(config.path());
  EXPECT_EQ(reread.backOfficeMachine(), "07");
  EXPECT_TRUE(reread.useSkin());
  EXPECT_EQ(parameter("seeme"), "0");
  EXPECT_EQ(parameter("zdzk"), "0.85");

  // A second instance over the reread config shows every change again.
  const SystemSettingsValues again = SystemSettings(session, reread, prompt).load();
  EXPECT_EQ(again.machine, "07");
  EXPECT_EQ(again.sztm, "23");
  EXPECT_EQ(again.jfbl, "5");
  EXPECT_EQ(again.xsws, 0);
  EXPECT_EQ(again.zdzk, "0.85");
  EXPECT_EQ(again.dm, "幸福超市");
  EXPECT_EQ(again.cbhs, 1);
  EXPECT_FALSE(again.seeme);
  EXPECT_TRUE(again.kctx);
  EXPECT_TRUE(again.czyy);
  EXPECT_EQ(again.czyylb, QStringList({"顾客退货", "店长批准"}));
  EXPECT_TRUE(again.skin);
}

TEST_P(SystemSettingsTest, ADiscountOutsideZeroToOneOrNoPointRateIsNotSaved) {
  SystemSettings s(session, config, prompt);
  struct Case {
    const char* zdzk;
    const char* jfbl;
    QString says;
  };
  // 0 and 1 themselves are refused as discounts, as are 1.5 and text. A point rate of 0 or below
  // is refused with its own message.
  for (const Case& c : {Case{"0", "10", kDiscountRefused}, Case{"1", "10", kDiscountRefused},
                        Case{"1.5", "10", kDiscountRefused}, Case{"abc", "10", kDiscountRefused},
                        Case{"0.7", "0", kPointRateRefused}, Case{"0.7", "-3", kPointRateRefused}}) {
    SystemSettingsValues v = s.load();
    v.zdzk = c.zdzk;
    v.jfbl = c.jfbl;
    prompt.clear();
    EXPECT_FALSE(s.save(v)) << c.zdzk << " " << c.jfbl;
    EXPECT_EQ(prompt.messages, QStringList{c.says});
  }
  // No refused save wrote a single row.
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(SystemSettings::discountValid("0.99"));
  EXPECT_FALSE(SystemSettings::discountValid("1"));
}

TEST_P(SystemSettingsTest, AnUnreadableParameterShowsItsDefault) {
  // xsws and zdzk hold text that does not parse, so load falls back to 1 and 0.70. The readable
  // seeme of 0 is taken as false.
  db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('xsws', 'abc'), ('zdzk', 'lots'), ('seeme', '0')");
  const SystemSettingsValues v = SystemSettings(session, config, prompt).load();
  EXPECT_EQ(v.xsws, 1);
  EXPECT_EQ(v.zdzk, "0.70");
  EXPECT_FALSE(v.seeme);
}

TEST_P(SystemSettingsTest, AConfigurationThatCannotBeWrittenLeavesTheParametersAsTheyWere) {
  db().exec("INSERT INTO syspara (paraname, parameter, remark) VALUES ('seeme', '-1', 'x')");
  // A missing folder would be made; a file where the folder should be cannot be written past.
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The ini path runs through a plain file, so the configuration cannot be written.
  AppConfig unwritable(dir.filePath("not-a-folder/KVconfig.ini"));
  SystemSettings s(session, unwritable, prompt);
  SystemSettingsValues v = s.load();
  v.seeme = false;
  v.machine = "09";
  // save fails with one message. syspara keeps its one row with seeme at -1, and the session keeps
  // its machine number.
  EXPECT_FALSE(s.save(v));
  EXPECT_EQ(prompt.messages, QStringList{kSettingsSaveFailed});
  EXPECT_EQ(parameter("seeme"), "-1");
  EXPECT_EQ(rows(), 1);
  EXPECT_NE(session.MachineNo, "09");
}

}  // namespace

KELVO_DB_TEST(SystemSettingsTest);
