/*
 * Tests the configuration layer in three parts: the INI reader and writer, the reversible encoding
 * used for passwords kept in the file, and AppConfig, which turns sections into database settings
 * and till options and decides which file to read. Each test writes its own file into a temporary
 * folder through writeFile, so the tests share no files. They do share environment variables, and
 * the tests that set KELVO_CONFIG_KEY, KELVO_CONFIG or XDG_CONFIG_HOME unset or restore them
 * before returning.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include "foundation/AppConfig.h"
#include "foundation/ConfigPassword.h"
#include "foundation/IniFile.h"

using namespace kelvo;

namespace {

// Always writes to KVconfig.ini in the given folder. WriteOnly truncates the file, so each call
// replaces the last one, and DatabaseSections relies on this to reuse one folder for every case.
QString writeFile(const QTemporaryDir& dir, const QString& text) {
  const QString path = dir.filePath(QStringLiteral("KVconfig.ini"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text.toUtf8());
  return path;
}

}  // namespace

TEST(IniFile, NamesMatchWithoutCaseAndWritingKeepsTheRest) {
  QTemporaryDir dir;
  // The text uses CRLF endings, spaces around "IP = server1 ", a blank line, and both ';' and '#'
  // comment lines, so loading must trim values and pass over both comment forms.
  const QString path = writeFile(dir,
                                 "; shop till\r\n[DataConfig]\r\nIP = server1 \r\nusr=sa\r\n\r\n[SKIN]\r\n"
                                 "SkinFile=skin\\blue.qss\r\n# keep me\r\n[Set]\r\nprint=1\r\n");
  IniFile ini(path);
  ASSERT_TRUE(ini.load());
  EXPECT_EQ(ini.value("dataconfig", "ip"), "server1");
  EXPECT_EQ(ini.value("skin", "skinfile"), "skin\\blue.qss");
  // "1" reads as true. A key that is absent, such as gx here, reads as false rather than failing.
  EXPECT_TRUE(ini.boolValue("set", "PRINT"));
  EXPECT_FALSE(ini.boolValue("set", "gx"));
  EXPECT_EQ(ini.value("Set", "missing", "dflt"), "dflt");

  ini.setValue("Skin", "UseSkin", "1");      // new key in an existing section
  ini.setValue("dataconfig", "Ip", "srv2");  // existing key, spelt differently
  ini.setValue("Security", "InitialPassword", "9999");  // new section
  QString error;
  ASSERT_TRUE(ini.save(&error)) << error.toStdString();
  // The mask keeps only the group and other read bits, so the check fails if save leaves either of
  // them set.
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  // A second IniFile reads the saved file, so the checks below test what save wrote to disk and
  // not the first object's memory.
  IniFile again(path);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.value("DataConfig", "ip"), "srv2");
  EXPECT_EQ(again.value("DataConfig", "usr"), "sa");
  EXPECT_TRUE(again.boolValue("skin", "useskin"));
  EXPECT_EQ(again.value("security", "initialpassword"), "9999");
  const QString text = again.text();
  EXPECT_TRUE(text.contains("; shop till"));
  EXPECT_TRUE(text.contains("# keep me"));
  EXPECT_TRUE(text.contains("IP=srv2"));  // the key keeps its spelling
  // The new key lands inside its section, before the comment of the next one.
  EXPECT_LT(text.indexOf("UseSkin=1"), text.indexOf("# keep me"));
}

// Each password, including the empty one, encodes to two upper-case hex digits per UTF-8 byte. For
// example, "sa" gives 4 characters, and "密码abc" is 3+3+1+1+1 = 9 bytes, so it gives 18.
TEST(ConfigPassword, RoundTripAndForm) {
  for (const QString& pw : {QString(), QStringLiteral("a"), QStringLiteral("sa"), QStringLiteral("P@ssw0rd!2026"),
                            QStringLiteral("密码abc"), QStringLiteral("0123456789abcdefXYZ")}) {
    const QString enc = EncodeConfigPassword(pw);
    EXPECT_EQ(enc.size(), pw.toUtf8().size() * 2);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]*$").match(enc).hasMatch()) << enc.toStdString();
    bool ok = false;
    EXPECT_EQ(DecodeConfigPassword(enc, &ok), pw);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DecodeConfigPassword(enc.toLower()), pw);  // lower-case digits are read too
  }
}

// Decoding reads the input in pairs of hex digits. A lone digit such as "A" and the empty string
// both decode to an empty result with ok still true.
TEST(ConfigPassword, OddLengthShortAndNonHexInput) {
  const QString enc = EncodeConfigPassword(QStringLiteral("secret"));
  bool ok = false;
  EXPECT_EQ(DecodeConfigPassword(enc + "7", &ok), "secret");  // last odd character ignored
  EXPECT_TRUE(ok);
  EXPECT_EQ(DecodeConfigPassword("A", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(DecodeConfigPassword("", &ok), "");
  EXPECT_TRUE(ok);
  // Any pair that holds a non-hex letter, a sign or a space sets ok to false. The decoded text is
  // not checked in these cases.
  for (const char* bad : {"ZZ", "1G", "+1", " 1", "12 4"}) {
    DecodeConfigPassword(QString::fromLatin1(bad), &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

// A usable KELVO_CONFIG_KEY changes how the same password encodes, and decoding with that key set
// returns the password. The variable is read at call time. The test unsets it at the end so that
// later tests encode with the built-in key.
TEST(ConfigPassword, KeyFromEnvironment) {
  const QString enc = EncodeConfigPassword("pw");
  qputenv("KELVO_CONFIG_KEY", "0102030405060708");
  const QString other = EncodeConfigPassword("pw");
  EXPECT_NE(enc, other);
  EXPECT_EQ(DecodeConfigPassword(other), "pw");
  qputenv("KELVO_CONFIG_KEY", "not-a-key");  // unusable: the built-in key stays
  EXPECT_EQ(EncodeConfigPassword("pw"), enc);
  qunsetenv("KELVO_CONFIG_KEY");
}

// With no file at the path, every accessor returns its default. Both databases use SQLite and sit
// under dataFolder, the machine names are empty, the options are off, and the two default
// passwords are fixed.
TEST(AppConfig, DefaultsWithoutFile) {
  QTemporaryDir dir;
  AppConfig c(dir.filePath("KVconfig.ini"));
  const auto main = c.mainDatabase();
  EXPECT_TRUE(main.usable);
  EXPECT_EQ(main.settings.engine, Engine::SQLite);
  // A new database goes to the user's data folder, not beside the program.
  EXPECT_EQ(main.settings.database, QDir(AppConfig::dataFolder()).filePath("kelvo.db"));
  EXPECT_EQ(c.localDatabase().settings.database, QDir(AppConfig::dataFolder()).filePath("kelvo_local.db"));
  EXPECT_EQ(c.backOfficeMachine(), "");
  EXPECT_EQ(c.tillMachine(), "");
  EXPECT_FALSE(c.printReceipt());
  EXPECT_FALSE(c.customerDisplay());
  EXPECT_FALSE(c.useSkin());
  EXPECT_EQ(c.initialPassword(), "123456");
  EXPECT_EQ(c.returnPasswordDefault(), "888888");
}

// The cases cover each way ip can carry a port: host:port, host,port, a bare IPv6 address kept
// whole, a bracketed IPv6 address with a port, and a socket folder with a port. Port 0 is expected
// where none is written. Without a driver the engine is PostgreSQL. A pwd that is not valid hex,
// or an unknown driver, makes the settings unusable, and the unknown driver still reports SQLite.
TEST(AppConfig, DatabaseSections) {
  QTemporaryDir dir;
  struct Case {
    const char* text;
    Engine engine;
    const char* host;
    int port;
    bool usable;
  };
  const QString pwd = EncodeConfigPassword("s3cret");
  const Case cases[] = {
      {"[DataConfig]\nip=10.0.0.5\ndatabase=shop\nusr=kelvo\npwd=%1\n", Engine::PostgreSQL, "10.0.0.5", 0, true},
      {"[dataconfig]\nIP=db.local:5433\nDATABASE=shop\n", Engine::PostgreSQL, "db.local", 5433, true},
      {"[DataConfig]\nip=db.local,5434\n", Engine::PostgreSQL, "db.local", 5434, true},
      {"[DataConfig]\nip=::1\n", Engine::PostgreSQL, "::1", 0, true},
      {"[DataConfig]\nip=[::1]:5435\n", Engine::PostgreSQL, "::1", 5435, true},
      {"[DataConfig]\nip=/run/pg:5436\n", Engine::PostgreSQL, "/run/pg", 5436, true},
      {"[DataConfig]\ndriver=postgres\nip=/run/postgresql\n", Engine::PostgreSQL, "/run/postgresql", 0, true},
      {"[DataConfig]\ndriver=sqlite\nip=ignored\ndatabase=data/shop.db\n", Engine::SQLite, "", 0, true},
      {"[DataConfig]\nip=db\npwd=XYZW\n", Engine::PostgreSQL, "db", 0, false},
      {"[DataConfig]\ndriver=oracle\n", Engine::SQLite, "", 0, false},
  };
  for (const Case& c : cases) {
    // Every text goes through arg(pwd). Only the first case has a %1, and the others are used as
    // written.
    AppConfig cfg(writeFile(dir, QString::fromLatin1(c.text).arg(pwd)));
    const auto d = cfg.mainDatabase();
    SCOPED_TRACE(c.text);
    EXPECT_EQ(d.settings.engine, c.engine);
    EXPECT_EQ(d.usable, c.usable);
    // Host and port are compared only for PostgreSQL cases. The SQLite cases leave them unchecked.
    if (c.engine == Engine::PostgreSQL) {
      EXPECT_EQ(d.settings.host, c.host);
      EXPECT_EQ(d.settings.port, c.port);
    }
  }
  AppConfig full(writeFile(dir, QString::fromLatin1(cases[0].text).arg(pwd)));
  EXPECT_EQ(full.mainDatabase().settings.password, "s3cret");
  EXPECT_EQ(full.mainDatabase().settings.user, "kelvo");
  // A relative SQLite path is resolved against the folder that holds the config file, giving
  // dir/data/shop.db.
  AppConfig file(writeFile(dir, "[DataConfig]\ndriver=sqlite\ndatabase=data/shop.db\n"));
  EXPECT_EQ(file.mainDatabase().settings.database, dir.filePath("data/shop.db"));

  // " 07 " is trimmed to "07", ckid becomes the till warehouse, and gx=0 turns the customer
  // display off. The empty LocalIp with a LocalDatabase gives a local SQLite file resolved beside
  // the config file.
  AppConfig till(writeFile(dir, "[Set]\nmachine= 07 \nckid=02\nprint=1\ngx=0\n[LocalDataConfig]\nLocalIp=\n"
                                "LocalDatabase=till.db\n"));
  EXPECT_EQ(till.tillMachine(), "07");
  EXPECT_EQ(till.tillWarehouse(), "02");
  EXPECT_TRUE(till.printReceipt());
  EXPECT_FALSE(till.customerDisplay());
  EXPECT_EQ(till.localDatabase().settings.engine, Engine::SQLite);
  EXPECT_EQ(till.localDatabase().settings.database, dir.filePath("till.db"));
}

// The expected precedence is as follows: --config, in either spelling, beats KELVO_CONFIG. With
// neither set, a KVconfig.ini beside the program beats kelvo/KVconfig.ini under XDG_CONFIG_HOME.
TEST(AppConfig, LocateOrder) {
  // Cleared first so that a value left in the environment cannot decide the folder-based lookups
  // below.
  qunsetenv("KELVO_CONFIG");
  QTemporaryDir home, program;
  const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  // Installed: nothing beside the program, the user's configuration folder.
  EXPECT_EQ(AppConfig::locate({"prog"}, program.path()), home.filePath("kelvo/KVconfig.ini"));
  // A file beside the program wins (the build tree).
  writeFile(program, "[Set]\nmachine=01\n");
  EXPECT_EQ(AppConfig::locate({"prog"}, program.path()), QDir(program.path()).filePath("KVconfig.ini"));
  qputenv("XDG_CONFIG_HOME", oldConfigHome);
  qputenv("KELVO_CONFIG", "/etc/kelvo/till.ini");
  EXPECT_EQ(AppConfig::locate({"prog"}, "/opt/kelvo"), "/etc/kelvo/till.ini");
  EXPECT_EQ(AppConfig::locate({"prog", "--config", "/tmp/a.ini"}, "/opt/kelvo"), "/tmp/a.ini");
  EXPECT_EQ(AppConfig::locate({"prog", "--config=/tmp/b.ini"}, "/opt/kelvo"), "/tmp/b.ini");
  qunsetenv("KELVO_CONFIG");
}
