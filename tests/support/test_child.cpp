// A program the tests start and that ends halfway, as a kill or a power cut would end it:
//   kelvo_test_child restore <live> <backup> <step>  restores, ending right after step <step>
//                                                     (a backup::RestoreStep as a number)
//   kelvo_test_child write <database> <statement>     runs the statement and ends without
//                                                     closing the database
//   kelvo_test_child till <database> <lines>         writes a sale's lines as the till does,
//                                                     pays it, says "paid" and waits to be killed
//   kelvo_test_child closeshift <engine sqlite|pg> <host> <port> <database> <user> <password>
//                    <schema> <machine> <user id> <shift> <cash counted>
//                                                     hands the shift over, ending inside the
//                                                     closing's transaction before its commit
// It ends with kStopped where it stopped, 0 when it ran to the end, 1 on an error.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "backoffice/Backup.h"
#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Transaction.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "frontdesk/ShiftLogic.h"

using namespace kelvo;

namespace {
constexpr int kStopped = 42;

class SilentPrompt : public Prompt {
public:
  void inform(const QString& text, const QString&) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  bool confirm(const QString&) override { return false; }
  void dbError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};
}  // namespace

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
    if (args[0] == u"closeshift" && args.size() == 12) {
      ConnectionSettings s;
      s.engine = args[1] == u"pg" ? Engine::PostgreSQL : Engine::SQLite;
      s.host = args[2];
      s.port = args[3].toInt();
      s.database = args[4];
      s.user = args[5];
      s.password = args[6];
      SystemClock clock;
      Session session(clock);
      session.con1 = Db::open(s, QStringLiteral("child"));
      if (s.engine == Engine::PostgreSQL)
        session.con1->exec(QStringLiteral("SET search_path TO %1, public").arg(args[7]));
      session.MachineNo = args[8];
      session.CurrentUserId = args[9];
      SilentPrompt prompt;
      ShiftLogic logic(session, prompt);
      logic.setFaultBeforeCommit([] { ::_exit(kStopped); });
      logic.close(args[10], {{QStringLiteral("01"), *Money::parse(args[11]), {}}});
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
