/*
 * Checks that goods rows with tm, pm, sj and sztype are turned into the byte layouts of two scale
 * makes. scaleFile renders the whole file in memory. scaleExportAllowed refuses a set that is not
 * open or is empty, reporting through the prompt. writeScaleFile writes the same bytes to the
 * given path with ".txt" appended.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "masterdata/ScaleExport.h"
#include "support/ScriptedPrompt.h"

using namespace kelvo;

namespace {

// Twelve rows: two real goods, generated goods "93" to "912" priced 0.3, and a last row replaced
// by a weighed goods priced 10000 to test price width.
RowSet twelveGoods() {
  QList<QVariantList> rows;
  rows << QVariantList{"6901234567892", QStringLiteral("可乐"), 3.5, 0};
  rows << QVariantList{"2200012", QStringLiteral("散装大米"), 12.5, 1};
  for (int i = 3; i <= 12; ++i) rows << QVariantList{QStringLiteral("9%1").arg(i), QStringLiteral("G%1").arg(i), 0.3, 0};
  rows.last() = QVariantList{"12345", QStringLiteral("Z"), 10000.0, 1};
  return RowSet({"tm", "pm", "sj", "sztype"}, rows);
}

}  // namespace

TEST(ScaleExport, MakeOneBytes) {
  RowSet rows({"tm", "pm", "sj", "sztype"},
              {{"6901234567892", QStringLiteral("可乐"), 3.5, 0}, {"2200012", QStringLiteral("散装大米"), 12.5, 1}});
  // Make One writes one CR LF line per goods. The first field is the five characters of tm after
  // its first two: 6901234567892 gives 01234 and 2200012 gives 00012. Then come the name bytes,
  // the price as given, sztype, the full tm and four fixed 1 fields.
  const QByteArray expected =
      "01234,\xBF\xC9\xC0\xD6,3.5,0,6901234567892,1,1,1,1\r\n"
      "00012,\xC9\xA2\xD7\xB0\xB4\xF3\xC3\xD7,12.5,1,2200012,1,1,1,1\r\n";
  EXPECT_EQ(scaleFile(rows, ScaleMake::One), expected);
}

TEST(ScaleExport, MakeTwoBytes) {
  const QByteArray file = scaleFile(twelveGoods(), ScaleMake::Two);
  // Splitting on LF leaves an empty last piece only when every line, the last included, ends with
  // CR LF.
  const QList<QByteArray> lines = file.split('\n');
  ASSERT_EQ(lines.size(), 13);  // twelve lines, each ended by CR LF
  EXPECT_TRUE(lines.last().isEmpty());
  const QByteArray constant = "01020309022000000000000000000000000000000000000000000000000##";
  // Each line is "1P", a four-digit running number, "A", tm, the price in hundredths padded to six
  // digits (3.5 gives 000350, 0.3 gives 000030) and a flag. The flag is 1 for sztype 0 and 0 for
  // sztype 1. A fixed block follows, then the name three times joined by "##".
  EXPECT_EQ(lines[0], "1P0001A6901234567892000350" "1" + constant + "\xBF\xC9\xC0\xD6##\xBF\xC9\xC0\xD6##\xBF\xC9\xC0\xD6\r");
  EXPECT_EQ(lines[1], "1P0002A2200012001250" "0" + constant +
                          "\xC9\xA2\xD7\xB0\xB4\xF3\xC3\xD7##\xC9\xA2\xD7\xB0\xB4\xF3\xC3\xD7##"
                          "\xC9\xA2\xD7\xB0\xB4\xF3\xC3\xD7\r");
  EXPECT_EQ(lines[2], "1P0003A93000030" "1" + constant + "G3##G3##G3\r");
  // The twelfth goods; a price of 10000 or more keeps all its digits.
  EXPECT_EQ(lines[11], "1P0012A123451000000" "0" + constant + "Z##Z##Z\r");
}

TEST(ScaleExport, RefusesAnEmptyListAndWritesTxt) {
  test::ScriptedPrompt prompt;
  // A default RowSet and a RowSet with columns but no rows are both refused, each with the same
  // message.
  EXPECT_FALSE(scaleExportAllowed(prompt, RowSet()));
  EXPECT_FALSE(scaleExportAllowed(prompt, RowSet({"tm"}, {})));
  EXPECT_EQ(prompt.messages, QStringList(2, QStringLiteral("数据集尚未打开或为空，不能导出")));

  QTemporaryDir dir;
  const RowSet rows = twelveGoods();
  ASSERT_TRUE(scaleExportAllowed(prompt, rows));
  // The file name is given without an extension; the export adds ".txt".
  ASSERT_TRUE(writeScaleFile(dir.filePath("dahua"), rows, ScaleMake::Two));
  QFile f(dir.filePath("dahua.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), scaleFile(rows, ScaleMake::Two));
}
