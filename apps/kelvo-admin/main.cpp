// Installer's tool: create or upgrade a database, prepare KVconfig.ini, recompute codes.
#include <QCoreApplication>
#include <QTextStream>

#include "foundation/ProgramStart.h"
#include "foundation/AppConfig.h"
#include "foundation/Clock.h"
#include "foundation/ConfigPassword.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/PasswordHash.h"
#include "foundation/PinyinReindex.h"
#include "foundation/schema/Schema.h"

using namespace kelvo;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

int usage() {
  err << "usage: kelvo-admin [--config FILE] COMMAND\n"
         "  init-db [--demo]        create the schema (and the demo shop) on the configured database\n"
         "  upgrade-db              bring an existing database to the current schema version\n"
         "  encode-password TEXT    print TEXT scrambled for pwd= / LocalPwd= of KVconfig.ini\n"
         "  reindex-pinyin          recompute spzl.py from spzl.pm\n"
         "  --local                 work on [LocalDataConfig] instead of [DataConfig]\n";
  err.flush();
  return 2;
}

std::unique_ptr<Db> openConfigured(const AppConfig& config, bool local) {
  const AppConfig::Database d = local ? config.localDatabase() : config.mainDatabase();
  if (!d.usable) throw DbError(QStringLiteral("the database settings in %1 cannot be read").arg(config.path()));
  return Db::open(d.settings, QStringLiteral("admin"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  startProgram(QStringLiteral("kelvo-admin"));
  QStringList args = QCoreApplication::arguments().mid(1);
  const QString configPath = AppConfig::locate(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == u"--config") {
      args.remove(i, std::min<qsizetype>(2, args.size() - i));
      --i;
    } else if (args[i].startsWith(QStringLiteral("--config="))) {
      args.remove(i--);
    }
  }
  const bool local = args.removeAll(QStringLiteral("--local")) > 0;
  const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();

  if (command == u"encode-password") {
    if (args.size() != 1) return usage();
    out << EncodeConfigPassword(args.first()) << "\n";
    return 0;
  }

  AppConfig config(configPath);
  try {
    if (command == u"init-db") {
      auto db = openConfigured(config, local);
      if (schema::hasSchema(*db) || !db->dialect().tables(*db).isEmpty()) {
        err << "the database already holds tables; nothing was changed\n";
        return 1;
      }
      const QString hash = password::hash(config.initialPassword());
      schema::createSchema(*db, hash);
      out << "schema version " << schema::kSchemaVersion << " created\n";
      if (demo) {
        SystemClock clock;
        schema::addDemoData(*db, clock, hash);
        out << "demo shop added\n";
      }
      out << "log in as ADMIN with the initial password set in [Security] InitialPassword (default "
          << AppConfig::kDefaultInitialPassword << ")\n";
      return 0;
    }
    if (command == u"upgrade-db") {
      auto db = openConfigured(config, local);
      if (!schema::hasSchema(*db)) {
        err << "the database has no schema yet: run init-db\n";
        return 1;
      }
      const int before = schema::storedVersion(*db);
      const int steps = schema::upgrade(*db, schema::upgradeSteps(), [](const QString& line) {
        out << line << "\n";
        out.flush();
      });
      out << "version " << before << " -> " << schema::storedVersion(*db) << " (" << steps << " steps)\n";
      return 0;
    }
    if (command == u"reindex-pinyin") {
      auto db = openConfigured(config, local);
      const ReindexResult r = reindexPinyin(*db);
      out << r.rows << " goods read, " << r.changed << " codes changed\n";
      return 0;
    }
  } catch (const DbError& e) {
    err << "failed: " << e.text() << "\n";
    return 1;
  }
  return usage();
}
