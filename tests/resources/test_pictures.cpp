#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "frontdesk/TillShell.h"

namespace {

const QString kSourceRoot = QStringLiteral(KELVO_SOURCE_DIR);
const QStringList kProductFolders = {"apps", "foundation", "users", "masterdata", "bills",
                                     "members", "frontdesk", "analysis", "backoffice"};

// Every picture a source names: "pic/x.png" literals, and bare "x.png" names that the
// button helpers look up under pic/.
QSet<QString> picturesNamedIn(const QString& root) {
  static const QRegularExpression literal(
      QStringLiteral(R"re("(pic/)?([A-Za-z0-9_]+\.(?:png|PNG|bmp|BMP|ico|ICO|jpg|JPG|jpeg|gif|svg))")re"));
  QSet<QString> names;
  for (const QString& folder : kProductFolders) {
    QDirIterator it(QDir(root).filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromUtf8(f.readAll());
      for (auto m = literal.globalMatch(text); m.hasNext();) names.insert(m.next().captured(2));
    }
  }
  return names;
}

// Names with no file of exactly that name (letter case counts) in the picture folder.
QStringList missingIn(const QString& picDir, const QSet<QString>& names) {
  const QStringList shipped = QDir(picDir).entryList(QDir::Files);
  QStringList missing;
  for (const QString& n : names)
    if (!shipped.contains(n, Qt::CaseSensitive)) missing << n;
  missing.sort();
  return missing;
}

}  // namespace

TEST(Pictures, EveryPictureTheCodeNamesIsShippedUnderThatName) {
  const QSet<QString> names = picturesNamedIn(kSourceRoot);
  // The scan sees the till's launcher pictures, so it reads the sources it should.
  for (const kelvo::TillButton& b : kelvo::tillButtons())
    EXPECT_TRUE(names.contains(b.picture.section('/', -1))) << b.picture.toStdString();
  const QStringList missing = missingIn(QDir(kSourceRoot).filePath("resources/pic"), names);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

// A disk that ignores letter case (a copy to a USB stick, a shared folder) keeps one of two such files.
TEST(Pictures, NoTwoShippedPicturesDifferOnlyInLetterCase) {
  QMap<QString, QStringList> byLower;
  for (const QString& n : QDir(QDir(kSourceRoot).filePath("resources/pic")).entryList(QDir::Files))
    byLower[n.toLower()] << n;
  QStringList clashes;
  for (const QStringList& group : byLower)
    if (group.size() > 1) clashes << group.join('/');
  EXPECT_TRUE(clashes.isEmpty()) << clashes.join(", ").toStdString();
}

TEST(Pictures, ANameThatDiffersOnlyInLetterCaseCountsAsMissing) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("frontdesk");
  QDir(dir.path()).mkpath("pic");
  QFile src(dir.filePath("frontdesk/a.cpp"));
  ASSERT_TRUE(src.open(QIODevice::WriteOnly));
  src.write(R"(icon("pic/SY.PNG"); button("ok.png"); filter(".png"); QString("*.jpg");)");
  src.close();
  QFile(dir.filePath("pic/sy.png")).open(QIODevice::WriteOnly);
  QFile(dir.filePath("pic/ok.png")).open(QIODevice::WriteOnly);
  const QSet<QString> names = picturesNamedIn(dir.path());
  EXPECT_EQ(names, (QSet<QString>{"SY.PNG", "ok.png"}));
  EXPECT_EQ(missingIn(dir.filePath("pic"), names), QStringList{"SY.PNG"});
}
