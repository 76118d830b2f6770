/*
 * Checks that reindexPinyin rewrites the py code of spzl goods only where it differs from the one
 * derived from pm, reports rows read and rows changed, and leaves no transaction open. A second
 * run over the same rows must change nothing.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "foundation/PinyinReindex.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class PinyinReindexTest : public test::DbTest {};

TEST_P(PinyinReindexTest, RewritesOnlyWrongCodes) {
  // A null QVariant typed as QString, so pm or py is bound as a NULL text value rather than an
  // untyped null.
  const QVariant null(QMetaType::fromType<QString>());
  struct Goods {
    const char* bm;
    QVariant pm, py;
    const char* expected;
  };
  const std::vector<Goods> goods = {
      {"001", QString::fromUtf8("可口可乐 500ml"), null, "KKKL 500ML"},
      {"002", QString::fromUtf8("中国银行"), QStringLiteral("ZGYH"), "ZGYH"},
      {"003", QString::fromUtf8("银行卡"), QStringLiteral("xxx"), "YHK"},
      {"004", null, null, ""},
      {"005", QString::fromUtf8("😀饼干"), QString(""), "BG"},
  };
  for (const Goods& g : goods) {
    db().exec(QStringLiteral("INSERT INTO spzl (bm, pm, py) VALUES (:bm, :pm, :py)"),
              {{"bm", QString::fromLatin1(g.bm)}, {"pm", g.pm}, {"py", g.py}});
  }

  const ReindexResult first = reindexPinyin(db());
  EXPECT_EQ(first.rows, 5);
  // Three rows change: 001 from NULL, 003 from "xxx" and 005 from an empty code. 002 is already
  // right, and 004 has no name while its NULL py reads back as an empty string.
  EXPECT_EQ(first.changed, 3);
  EXPECT_EQ(db().transactionDepth(), 0);
  for (const Goods& g : goods) {
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT py FROM spzl WHERE bm = :bm"),
                          {{"bm", QString::fromLatin1(g.bm)}})
                  .toString(),
              QString::fromLatin1(g.expected))
        << g.bm;
  }

  // Running again over the codes just written must change nothing.
  const ReindexResult second = reindexPinyin(db());
  EXPECT_EQ(second.rows, 5);
  EXPECT_EQ(second.changed, 0);
}

KELVO_DB_TEST(PinyinReindexTest);

}  // namespace
}  // namespace kelvo
