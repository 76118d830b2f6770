#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/ui/MessageBoxPrompt.h"

using namespace kelvo;

// Pictures, skins and templates: beside the program in the build tree, under share/kelvo/
// once installed (here an XDG data folder stands for it).
TEST(ProgramFiles, BesideTheProgramFirstThenTheDataFolders) {
  const QDir bin(QCoreApplication::applicationDirPath());
  EXPECT_EQ(programFile("pic/kelvo.png"), bin.filePath("pic/kelvo.png"));

  QTemporaryDir data;
  ASSERT_TRUE(QDir(data.path()).mkpath("kelvo/skin"));
  QFile f(data.filePath("kelvo/skin/only-installed.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  EXPECT_EQ(programFile("skin/only-installed.ini"), data.filePath("kelvo/skin/only-installed.ini"));
  // Nothing anywhere: the place beside the program, as before.
  EXPECT_EQ(programFile("skin/nowhere.ini"), bin.filePath("skin/nowhere.ini"));
  if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", saved);
}
