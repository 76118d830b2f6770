#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// A sale's payments are written only where the payment rules are kept: the checkout's
// posting (after SaleLogic::paymentRefusal) and the upload of sales posted so offline; the
// schema creates the table, and the daily closing marks them closed with their sale (nothing
// else of them). Any other statement writing them would skip those rules.
TEST(PaymentWriteScan, PaymentsAreWrittenOnlyByTheCheckoutAndTheUpload) {
  const QString root = QStringLiteral(KELVO_SOURCE_DIR);
  const QStringList homes = {"analysis/DailyClosing.cpp", "frontdesk/OfflineSync.cpp",
                             "frontdesk/SaleLogic.cpp"};  // sorted
  static const QRegularExpression write(
      QStringLiteral(R"((INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+salepay\b|"salepay"\))"),
      QRegularExpression::CaseInsensitiveOption);
  QStringList found, elsewhere;
  for (const char* folder : {"apps", "foundation", "users", "masterdata", "bills", "members",
                             "frontdesk", "analysis", "backoffice", "tools"}) {
    QDirIterator it(root + u'/' + QLatin1String(folder),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString rel = path.mid(root.size() + 1);
      if (rel.startsWith(QStringLiteral("foundation/schema/"))) continue;
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
      if (!write.match(QString::fromUtf8(f.readAll())).hasMatch()) continue;
      (homes.contains(rel) ? found : elsewhere) << rel;
    }
  }
  EXPECT_EQ(elsewhere, QStringList());
  found.sort();
  EXPECT_EQ(found, homes);  // the scan sees the homes' own statements
}

}  // namespace
