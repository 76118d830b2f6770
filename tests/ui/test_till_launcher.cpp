/*
 * Tests the front-desk launcher window over a local SQLite file kept in the fixture's temporary
 * directory. The tests check that digit keys press only enabled buttons and that the count-entry
 * button opens its window only for users whose permission group has the pdsr right. They also
 * check that every visible button carries an icon. Each case builds a fresh window, calls prepare
 * before show, and resets session.con_local afterwards, so the next window starts without the
 * previous one's local connection.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "foundation/AppConfig.h"
#include "frontdesk/ui/TFormMain.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class TillLauncherTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base fixture skipped the test, the session is left untouched.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    // The local database file lives in dir, so it goes away with the fixture.
    session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
  }
  // Members are constructed before SetUp runs, so dir is usable there.
  QTemporaryDir dir;
};

TEST_P(TillLauncherTest, DigitKeysClickEnabledButtonsOnly) {
  AppConfig config(dir.filePath("KVconfig.ini"));
  // Both modes share one config file; only session.IsOnline changes between the passes.
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    session.IsOnline = online;
    frontdesk::TFormMain w(session, prompt, config);
    ASSERT_TRUE(w.prepare());
    w.show();
    QPushButton* pwd = w.button("btn_changePSW");
    ASSERT_TRUE(pwd);
    EXPECT_TRUE(w.button("btn_PD")->isVisible());
    EXPECT_EQ(w.button("btn_PD")->isEnabled(), online);  // counts are entered online only
    EXPECT_EQ(pwd->isEnabled(), online);
    // Counts clicked emissions, so the test sees whether key 2 pressed the password button rather
    // than only whether the button exists.
    QSignalSpy clicks(pwd, &QPushButton::clicked);
    // The password window is modal: close it as soon as it shows.
    QTimer::singleShot(100, [] {
      if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    QTest::keyClick(&w, Qt::Key_2);
    // Online, one click is expected. Offline, the key must not press the disabled button.
    EXPECT_EQ(clicks.count(), online ? 1 : 0);
    session.con_local.reset();
  }
}

TEST_P(TillLauncherTest, CountEntryNeedsTheBackOfficesCountRight) {
  // P1 has pdsr 0 and P2 has pdsr 1. C1 belongs to P1 and K1 to P2, so only K1 has the count
  // right.
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('P1', '收银员'), ('P2', '盘点员')");
  db().exec("INSERT INTO qx (purviewid, pdsr) VALUES ('P1', 0), ('P2', 1)");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('C1', '收银甲', 'P1'), ('K1', '盘点乙', 'P2')");
  AppConfig config(dir.filePath("KVconfig.ini"));
  session.IsOnline = true;
  struct Case {
    const char* user;
    const char* window;  // the modal window the button opened, empty: none
    const char* refusal;
  } cases[] = {{"C1", "", "你没有盘点的权限"}, {"K1", "TFormPDSJSR_dialog", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    session.CurrentUserId = c.user;
    frontdesk::TFormMain w(session, prompt, config);
    ASSERT_TRUE(w.prepare());
    w.show();
    prompt.clear();
    QString opened;
    // A repeating 50 ms timer rather than a single shot, so it catches the modal window whenever
    // it appears and records its name before closing it.
    QTimer closer;  // closes the count window once it shows
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        opened = m->objectName();
        m->close();
      }
    });
    closer.start(50);
    QTest::keyClick(&w, Qt::Key_6);
    // Stopped at once so it cannot close windows of the next case.
    closer.stop();
    EXPECT_EQ(opened, c.window);
    // For K1 the refusal is empty, so the expectation is that messages does not contain an empty
    // string. For C1 it must contain the refusal text.
    EXPECT_EQ(prompt.messages.contains(c.refusal), !QString(c.refusal).isEmpty()) << prompt.messages.join('|').toStdString();
    session.con_local.reset();
  }
}

TEST_P(TillLauncherTest, EveryButtonShowsItsPicture) {
  // Icons do not depend on the database engine, so the test runs on SQLite only.
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "one engine is enough for pictures";
  AppConfig config(dir.filePath("KVconfig.ini"));
  session.IsOnline = true;
  frontdesk::TFormMain w(session, prompt, config);
  ASSERT_TRUE(w.prepare());
  w.resize(1024, 768);
  w.show();
  // Lets layout and visibility settle before buttons are filtered by isVisible.
  QApplication::processEvents();
  int shown = 0;
  for (QPushButton* b : w.findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    ++shown;
    // A null pixmap at 48 pixels means the button has no picture.
    EXPECT_FALSE(b->icon().pixmap(48).isNull()) << b->objectName().toStdString();
  }
  EXPECT_GE(shown, 5);
  // Screenshots go to KELVO_SCREENSHOT_DIR when set, otherwise to the system temp directory.
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  EXPECT_TRUE(w.grab().save(QDir(out).filePath("till_launcher.png")));
  session.con_local.reset();
}

KELVO_DB_TEST(TillLauncherTest);
