/*
 * Installs Qt's Chinese translators into the running application and checks that the standard Yes,
 * No, Cancel and Ok buttons of a message box and a button box read in Chinese. Afterwards it
 * removes and deletes every translator it installed, so later tests in the same application see
 * Qt's own texts again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "foundation/ProgramStart.h"

// A message box's standard buttons speak the program's language, not Qt's English.
TEST(QtLanguage, StandardButtonsReadInChinese) {
  const QList<QTranslator*> installed = kelvo::installQtChinese(*qApp);
  ASSERT_FALSE(installed.isEmpty()) << "Qt's Chinese translations are not installed";
  QMessageBox box(QMessageBox::Question, QStringLiteral("Kelvo"), QStringLiteral("删除这张单据吗？"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")))
      << box.button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));
  EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QStringLiteral("取消")));
  QDialogButtonBox buttons(QDialogButtonBox::Ok);
  EXPECT_TRUE(buttons.button(QDialogButtonBox::Ok)->text().startsWith(QStringLiteral("确定")));
  // Each translator is removed from the application before it is deleted, so the application never
  // holds a pointer to a freed translator.
  for (QTranslator* t : installed) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}
