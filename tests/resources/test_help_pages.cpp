/*
 * Checks that F1 help is complete: windowNames collects every quoted "TForm…" literal in the
 * program sources. The first test requires a page with an <h1> title and the keys text for each of
 * those names. The second requires every plain link in the top-level help pages to name an
 * existing file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// F1 opens help/<window>.html for the window's object name: every window the sources name
// has its page, and every link of the pages leads to a page that ships.

const QString kRoot = QStringLiteral(KELVO_SOURCE_DIR);
const QStringList kProgramFolders = {"apps",    "foundation", "users",    "masterdata", "bills",
                                     "members", "frontdesk",  "analysis", "backoffice"};

QString read(const QString& path) {
  QFile f(path);
  // An unreadable file yields an empty string, just as an empty file does, so either one counts as
  // a missing page below.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The window names quoted in the sources ("TFormCGJH"), with the file that names each.
QMap<QString, QString> windowNames() {
  static const QRegularExpression name(QStringLiteral(R"re("(TForm[A-Za-z0-9_]+)")re"));
  QMap<QString, QString> names;
  for (const QString& folder : kProgramFolders) {
    QDirIterator it(QDir(kRoot).filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // insert replaces the value, so a window quoted in several files keeps the last file the
      // iterator reaches.
      for (auto m = name.globalMatch(read(path)); m.hasNext();)
        names.insert(m.next().captured(1), QDir(kRoot).relativeFilePath(path));
    }
  }
  return names;
}

QString helpDir() { return QDir(kRoot).filePath(QStringLiteral("resources/help")); }

}  // namespace

TEST(HelpPages, EveryWindowHasAPageWithItsKeys) {
  const auto names = windowNames();
  // A scan that finds nothing, for example because KELVO_SOURCE_DIR is wrong, would otherwise pass
  // with no pages checked.
  ASSERT_GT(names.size(), 100);
  QStringList missing;
  for (auto it = names.cbegin(); it != names.cend(); ++it) {
    const QString page = read(QDir(helpDir()).filePath(it.key() + QStringLiteral(".html")));
    if (page.isEmpty()) missing << it.key() + QStringLiteral(" (") + it.value() + QStringLiteral(")");
    else if (!page.contains(QStringLiteral("<h1>")) || !page.contains(QStringLiteral("按键")))
      missing << it.key() + QStringLiteral(": no title or keys");
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST(HelpPages, EveryLinkLeadsToAPage) {
  // The closing quote must come right after the captured part, so "a.html#b" and "#b" do not match
  // and are not checked.
  static const QRegularExpression link(QStringLiteral(R"re(href="([^"#]+)")re"));
  QStringList broken;
  int pages = 0;
  // There is no Subdirectories flag, so only the pages directly in resources/help are scanned.
  QDirIterator it(helpDir(), {"*.html"}, QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    ++pages;
    for (auto m = link.globalMatch(read(path)); m.hasNext();) {
      const QString target = m.next().captured(1);
      if (!QFileInfo::exists(QDir(helpDir()).filePath(target)))
        broken << QFileInfo(path).fileName() + QStringLiteral(" → ") + target;
    }
  }
  EXPECT_GT(pages, 100);
  EXPECT_TRUE(QFileInfo::exists(QDir(helpDir()).filePath("index.html")));
  EXPECT_TRUE(QFileInfo::exists(QDir(helpDir()).filePath("till-keys.html")));
  EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}
