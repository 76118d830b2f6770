// The product shows one name and one version: every caption, banner, watermark, About box
// and status bar takes them from foundation/Product.h, whose version is the project version
// of CMakeLists.txt. A text naming another product or a version typed into the sources
// would bring back several.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "foundation/Product.h"

using namespace kelvo;

namespace {

const QString kSourceRoot = QStringLiteral(KELVO_SOURCE_DIR);
const QStringList kScanned = {"apps",      "foundation", "users",    "masterdata", "bills",
                              "members",   "frontdesk",  "analysis", "backoffice", "tools",
                              "resources", "packaging",  "scripts",  "cmake"};

struct Hit {
  QString where;
  QString text;
};

QList<Hit> scan(const QList<QRegularExpression>& patterns) {
  QList<Hit> hits;
  QStringList files{kSourceRoot + QStringLiteral("/CMakeLists.txt")};
  for (const QString& folder : kScanned) {
    QDirIterator it(kSourceRoot + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      // Texts only: pictures are drawn by tools/pictures, which is scanned.
      if (QRegularExpression(
              QStringLiteral(R"(\.(cpp|h|inc|in|txt|cmake|sh|desktop|qss|html|md)$|/postinst$)"))
              .match(f)
              .hasMatch())
        files << f;
    }
  }
  for (const QString& f : files) {
    QFile file(f);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
      for (const QRegularExpression& p : patterns)
        if (const auto m = p.match(lines[i]); m.hasMatch())
          hits << Hit{f.mid(kSourceRoot.size() + 1) + u':' + QString::number(i + 1), m.captured(0)};
  }
  return hits;
}

std::string show(const QList<Hit>& hits) {
  std::string out;
  for (const Hit& h : hits) out += h.where.toStdString() + "  " + h.text.toStdString() + "\n";
  return out;
}

}  // namespace

TEST(ProductName, EveryShownNameIsTheOne) {
  // A Latin name before the product's description or after "关于" is a product name.
  const QList<QRegularExpression> named{
      QRegularExpression(QStringLiteral(R"(([A-Za-z]+)(商业管理软件|软件主窗口|软件))")),
      QRegularExpression(QStringLiteral(R"(关于\s*([A-Za-z]+))")),
  };
  QList<Hit> other;
  for (const Hit& h : scan(named))
    if (!h.text.contains(product::kName)) other << h;
  EXPECT_TRUE(other.isEmpty()) << "another product name shown:\n" << show(other);
}

TEST(ProductName, NoVersionIsTypedIntoTheSources) {
  const QList<QRegularExpression> typed{
      // "版本号:20120203", "版本：4.0"
      QRegularExpression(QStringLiteral(R"(版本号?\s*[:：]?\s*\d)")),
      // A status bar panel "版本：" followed by a literal of its own.
      QRegularExpression(QStringLiteral(R"(版本[:：]"\)?\s*,\s*(QStringLiteral\()?"[0-9.]+")")),
      // A version compiled in by hand.
      QRegularExpression(QStringLiteral(R"(define\s+KELVO_VERSION\b|KELVO_VERSION=)")),
  };
  const QList<Hit> hits = scan(typed);
  EXPECT_TRUE(hits.isEmpty()) << "a version typed into the sources:\n" << show(hits);
}

TEST(ProductName, TheVersionIsTheProjectVersion) {
  QFile cmake(kSourceRoot + QStringLiteral("/CMakeLists.txt"));
  ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
  const auto m = QRegularExpression(QStringLiteral(R"(project\(Kelvo VERSION ([0-9.]+))"))
                     .match(QString::fromUtf8(cmake.readAll()));
  ASSERT_TRUE(m.hasMatch());
  EXPECT_EQ(product::version(), m.captured(1));
  EXPECT_EQ(product::nameAndVersion(), QStringLiteral("Kelvo ") + m.captured(1));
}
