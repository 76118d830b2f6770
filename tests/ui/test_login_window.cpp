/*
 * Drives the login dialog by keyboard alone. Enter on an empty identifier keeps the focus, and
 * Enter after a name moves it to the password. A wrong password shows the login logic's message
 * and leaves the dialog open, while the administrator's password accepts it and fills the
 * session's user and date. The till variant's close button rejects the dialog.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/DbFixture.h"
#include "users/Login.h"
#include "users/ui/TFormLogin.h"

using namespace kelvo;
using namespace kelvo::test;

class LoginWindowTest : public DbTest {};

TEST_P(LoginWindowTest, KeyboardOnlyLogin) {
  TFormLogin w(session, prompt, TFormLogin::Program::BackOffice);
  w.show();
  // Key events reach the focused widget only in the active window, so the dialog is made active
  // before any key is sent.
  QApplication::setActiveWindow(&w);
  auto* user = w.findChild<QLineEdit*>("Edit_userID");
  auto* pwd = w.findChild<QLineEdit*>("Edit_PWD");
  ASSERT_TRUE(user && pwd && w.findChild<QDateEdit*>("dtp1") && w.findChild<QPushButton*>("btn_cancel"));
  EXPECT_EQ(w.findChild<QDateEdit*>("dtp1")->date(), clock.today());
  EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);

  // Enter on an empty identifier stays put.
  user->setFocus();
  QTest::keyClick(user, Qt::Key_Return);
  EXPECT_TRUE(user->hasFocus());

  QTest::keyClicks(user, "admin");
  QTest::keyClick(user, Qt::Key_Return);
  EXPECT_TRUE(pwd->hasFocus());
  QTest::keyClicks(pwd, "wrong");
  QTest::keyClick(pwd, Qt::Key_Return);
  EXPECT_EQ(prompt.messages, QStringList{LoginLogic::kWrongUserOrPassword});
  EXPECT_TRUE(w.isVisible());
  // A result of 0 here means the dialog has been neither accepted nor rejected yet.
  EXPECT_EQ(w.result(), 0);

  pwd->clear();
  QTest::keyClicks(pwd, kAdminPassword);
  QTest::keyClick(pwd, Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(session.CurrentUserId, "ADMIN");
  EXPECT_EQ(session.LoginDate, clock.today());
}

TEST_P(LoginWindowTest, TillWindowHasItsCloseButton) {
  TFormLogin w(session, prompt, TFormLogin::Program::FrontDesk);
  auto* close = w.findChild<QPushButton*>("btn_close");
  ASSERT_TRUE(close);
  EXPECT_EQ(close->text(), "退出(&C)");
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Rejected);
}

KELVO_DB_TEST(LoginWindowTest);
