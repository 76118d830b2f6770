// A program the tests start and that ends halfway, as a kill or a power cut would end it:
//   kelvo_test_child restore <live> <backup> <step>  restores, ending right after step <step>
//                                                     (a backup::RestoreStep as a number)
//   kelvo_test_child write <database> <statement>     runs the statement and ends without
//                                                     closing the database
//   kelvo_test_child till <database> <lines>         writes a sale's lines as the till does,
//                                                     pays it, says "paid" and waits to be killed
// It ends with kStopped where it stopped, 0 when it ran to the end, 1 on an error.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "backoffice/Backup.h"
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Transaction.h"

using namespace kelvo;

namespace {
constexpr int kStopped = 42;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 3) return 1;
  try {
    if (args[0] == u"restore" && args.size() == 4) {
      const int stopAfter = args[3].toInt();
      SystemClock clock;
      backup::restoreSqlite(args[1], args[2], clock, {}, [stopAfter](backup::RestoreStep done) {
        if (static_cast<int>(done) == stopAfter) ::_exit(kStopped);
      });
      return 0;
    }
    if (args[0] == u"write") {
      ConnectionSettings s;
      s.engine = Engine::SQLite;
      s.database = args[1];
      auto db = Db::open(s, QStringLiteral("child"));
      db->exec(args[2]);
      ::_exit(kStopped);
    }
    if (args[0] == u"till") {
      ConnectionSettings s;
      s.engine = Engine::SQLite;
      s.database = args[1];
      auto db = Db::open(s, QStringLiteral("child"));
      db->setIdleCheckpointDelay(20);
      db->exec(QStringLiteral("INSERT INTO SaleMaster_temp (dh, js) VALUES ('K1', 0)"));
      for (int i = 0; i < args[2].toInt(); ++i) {
        RelaxedCommits relaxed(*db);
        db->exec(QStringLiteral("INSERT INTO SaleDetail_temp (dh, bm, sl) VALUES ('K1', :bm, 1)"),
                 {{"bm", QString::number(100000 + i)}});
      }
      {
        Transaction checkout(*db);
        db->exec(QStringLiteral("UPDATE SaleMaster_temp SET js = 1 WHERE dh = 'K1'"));
        checkout.commit();
      }
      std::printf("paid\n");
      std::fflush(stdout);
      return app.exec();  // the idle checkpoint runs here, until the kill
    }
  } catch (const DbError& e) {
    std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
  }
  return 1;
}
