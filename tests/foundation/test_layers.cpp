// The subsystems stand on each other in one order: a file includes the headers of its own
// layer and of those below, never of a layer above or beside it. The compiler cannot see an
// include that runs up the layers; this scan does.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace kelvo {
namespace {

const QString kSourceRoot = QStringLiteral(KELVO_SOURCE_DIR);

// From the bottom. Layers of the same height are siblings: neither includes the other.
struct Layer {
  const char* folder;
  int height;
};
const QList<Layer> kLayers = {
    {"foundation", 0}, {"users", 1},     {"masterdata", 2}, {"bills", 3},
    {"members", 4},    {"frontdesk", 5}, {"analysis", 5},   {"backoffice", 6},
};

// Folders above every layer, free to include any of them, and why.
struct Exempt {
  const char* folder;
  const char* reason;
};
const QList<Exempt> kExempt = {
    {"apps", "the programs' mains assemble the layers"},
    {"tests", "tests reach every layer"},
    {"bench", "benchmarks drive every layer"},
    {"tools", "generators kept with their output"},
};

int heightOf(const QString& folder) {
  for (const Layer& l : kLayers)
    if (folder == QLatin1String(l.folder)) return l.height;
  return -1;
}

// Whether a file of layer `from` may include a header of layer `to`.
bool mayInclude(const QString& from, const QString& to) {
  const int a = heightOf(from);
  const int b = heightOf(to);
  if (a < 0 || b < 0) return true;  // not a layer: a Qt or system header, or a local file
  return from == to || b < a;
}

struct Arrow {
  QString file;
  int line = 0;
  QString header;
};

// Every include of the layers' sources that runs up or across; `seen` counts the includes of
// another layer's header that were judged.
QList<Arrow> arrowsUp(int* seen) {
  static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^">]+)[">])"));
  QList<Arrow> out;
  const QDir root(kSourceRoot);
  for (const Layer& layer : kLayers) {
    const QString own = QLatin1String(layer.folder);
    QDirIterator it(root.filePath(own), {"*.cpp", "*.h", "*.inc"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString file = root.relativeFilePath(f.fileName());
      const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
      for (int i = 0; i < lines.size(); ++i) {
        const auto m = include.match(lines[i]);
        if (!m.hasMatch()) continue;
        const QString header = m.captured(1);
        // A path climbing out of its folder would hide the layer it reaches.
        if (header.contains(QStringLiteral(".."))) {
          out << Arrow{file, i + 1, header};
          continue;
        }
        const QString target = header.section(u'/', 0, 0);
        if (heightOf(target) < 0 || target == own) continue;
        ++*seen;
        if (!mayInclude(own, target)) out << Arrow{file, i + 1, header};
      }
    }
  }
  return out;
}

TEST(Layers, NoIncludeRunsUpOrAcrossTheLayers) {
  int seen = 0;
  QStringList found;
  for (const Arrow& a : arrowsUp(&seen)) found << QStringLiteral("%1:%2 includes %3").arg(a.file).arg(a.line).arg(a.header);
  EXPECT_TRUE(found.isEmpty())
      << "a layer includes only its own headers and those of the layers below it "
         "(foundation < users < masterdata < bills < members < frontdesk, analysis < backoffice):\n"
      << found.join(u'\n').toStdString();
  // The scan still sees the layers' includes of each other (foundation's alone are hundreds).
  EXPECT_GE(seen, 300);
}

// The rule as a table: up, across and down, and what is no layer at all.
TEST(Layers, TheOrderOfTheLayers) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"masterdata", "foundation", true},  {"bills", "masterdata", true},    {"backoffice", "frontdesk", true},
      {"backoffice", "analysis", true},    {"frontdesk", "members", true},   {"bills", "bills", true},
      {"masterdata", "bills", false},      {"masterdata", "backoffice", false}, {"members", "analysis", false},
      {"frontdesk", "analysis", false},    {"analysis", "frontdesk", false}, {"foundation", "users", false},
      {"foundation", "QtCore", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mayInclude(QLatin1String(c.from), QLatin1String(c.to)), c.allowed) << c.from << " -> " << c.to;
}

// A new folder of sources is either a layer or named above them all: none escapes the rule.
TEST(Layers, EveryFolderOfSourcesIsALayerOrExempt) {
  QStringList unknown;
  const QDir root(kSourceRoot);
  for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // Hidden folders, and build trees made inside the sources.
    if (folder.startsWith(u'.') || QFile::exists(root.filePath(folder + QStringLiteral("/CMakeCache.txt")))) continue;
    if (heightOf(folder) >= 0) continue;
    bool exempt = false;
    for (const Exempt& e : kExempt) exempt = exempt || folder == QLatin1String(e.folder);
    if (exempt) continue;
    QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) unknown << folder;
  }
  EXPECT_TRUE(unknown.isEmpty()) << "folders of sources outside the layer table: "
                                 << unknown.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace kelvo
