// Where the product shows itself (the login's banner, both main windows' captions, the About
// box, the till's status bar), it shows one name and one version.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>

#include "backoffice/ui/AdminWindows.h"
#include "backoffice/ui/TFormMain.h"
#include "foundation/AppConfig.h"
#include "foundation/Product.h"
#include "frontdesk/ui/TFormMain.h"
#include "support/DbFixture.h"
#include "users/ui/TFormLogin.h"

using namespace kelvo;
using namespace kelvo::test;

class ProductTextsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
};

TEST_P(ProductTextsTest, OneNameAndOneVersionWhereverTheProductShowsItself) {
  QStringList shown;  // every text naming the product or its version
  {
    TFormLogin login(session, prompt, TFormLogin::Program::BackOffice);
    auto* banner = login.findChild<QLabel*>("lbl3");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "Kelvo商业管理软件");
  }
  {
    backoffice::TFormMain office(session, prompt, *config);
    EXPECT_EQ(office.windowTitle(), "Kelvo商业管理软件主窗口");
    QAction* about = office.action("E1");
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->text().startsWith("关于Kelvo")) << about->text().toStdString();
  }
  {
    TFormABOUT box(session);
    auto* version = box.findChild<QLabel*>("lbl_version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), "Kelvo 版本 " + product::version());
    // The only version in the box besides the database's own structure version.
    int versions = 0;
    for (QLabel* l : box.findChildren<QLabel*>())
      versions += l->text().contains("版本") && l != box.lbl_database;
    EXPECT_EQ(versions, 1);
  }
  {
    frontdesk::TFormMain till(session, prompt, *config);
    ASSERT_TRUE(till.prepare());
    EXPECT_EQ(till.windowTitle(), "Kelvo商业管理软件主窗口");
    QStringList panels;
    for (QLabel* l : till.statusBar()->findChildren<QLabel*>()) panels << l->text();
    const qsizetype at = panels.indexOf("版本：");
    ASSERT_GE(at, 0) << panels.join(" | ").toStdString();
    ASSERT_LT(at + 1, panels.size());
    EXPECT_EQ(panels[at + 1], product::version());
    session.con_local.reset();
  }
}

KELVO_DB_TEST(ProductTextsTest);
