// Installer's tool: create or upgrade a database, prepare KVconfig.ini, recompute codes.
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>
#include <cstdio>

#include "foundation/ProgramStart.h"
#include "foundation/Product.h"
#include "foundation/AppConfig.h"
#include "foundation/Audit.h"
#include "foundation/Clock.h"
#include "foundation/ConfigPassword.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/PasswordHash.h"
#include "foundation/PinyinReindex.h"
#include "foundation/schema/Schema.h"
#include "backoffice/Backup.h"
#include "backoffice/Chain.h"

using namespace kelvo;

namespace {

// Shared by say, usage and main: status and results go to standard output through out, and
// failures and the password prompt go to standard error through err.
QTextStream out(stdout);
QTextStream err(stderr);

// Progress shows at once, also when the output goes to a file or a pipe.
void say(const QString& line) {
  out << line << "\n";
  out.flush();
}

// The command list; on standard error after a wrong command, on standard output for --help.
int usage(QTextStream& to = err, int code = 2) {
  to << "usage: kelvo-admin [--config FILE] COMMAND\n"
         "  init-db [--demo]        create the schema (and the demo shop) on the configured "
         "database\n"
         "  upgrade-db              bring an existing database to the current schema version\n"
         "  encode-password [TEXT]  print the password scrambled for pwd= / LocalPwd= of "
         "KVconfig.ini;\n"
         "                          without TEXT it is read from standard input (a TEXT on the\n"
         "                          command line is visible to other users of the machine)\n"
         "  reindex-pinyin          recompute spzl.py from spzl.pm\n"
         "  verify-audit            check every machine's chain of the journal (操作日志); exit 3\n"
         "                          names the first record changed, removed or out of order\n"
         "  backup FILE             write a full backup of the database to FILE (.bak appended;\n"
         "                          PostgreSQL: pg_dump custom format, readable by pg_restore)\n"
         "  restore FILE            replace the embedded database with the backup FILE, keeping\n"
         "                          the replaced one beside it (every program must be closed)\n"
         "  chain init-head-office [--wal-cap SIZE]\n"
         "                          make the configured PostgreSQL database the chain's head\n"
         "                          office; SIZE (default 10GB, or a larger cap the server has)\n"
         "                          caps the WAL it keeps for shops that do not read the master\n"
         "                          data (run again on a head office it only sets the cap)\n"
         "  chain add-shop CODE --head-office CONNINFO [--shop-address CONNINFO]\n"
         "                 [--wal-cap SIZE]\n"
         "                          join the configured shop database to the chain; the head\n"
         "                          office's password comes from KELVO_HEAD_OFFICE_PASSWORD or a\n"
         "                          prompt, never from CONNINFO; SIZE (default 10GB, or the cap\n"
         "                          the shop's server has) caps the WAL the shop keeps for an\n"
         "                          unreachable head office (max_slot_wal_keep_size); the head\n"
         "                          office's server gets it too unless it has a larger one\n"
         "  chain status            (at the head office) every shop's replication, lag and errors\n"
         "  chain resync CODE [--shop-address CONNINFO]\n"
         "                          (at the head office) copy a shop's rows anew; the shop's\n"
         "                          password from KELVO_SHOP_PASSWORD or a prompt\n"
         "  chain resync CODE --down [--shop-address CONNINFO] [--head-office CONNINFO]\n"
         "                          (at the head office) copy the master data to the shop anew;\n"
         "                          the shop's own rows stay. --head-office: how the shop reaches\n"
         "                          the head office, when its old subscription is gone\n"
         "  --local                 work on [LocalDataConfig] instead of [DataConfig]\n"
         "  -h, --help              show this text and end\n"
         "  --version               show the version and end\n";
  to.flush();
  // Callers write `return usage();`, so a wrong command line ends with exit code 2 unless another
  // code is given.
  return code;
}

// The journal's writer of this tool: the machine and the system account running it.
audit::Writer adminWriter() {
  audit::Writer w;
  w.machine = QSysInfo::machineHostName();
  w.program = QStringLiteral("kelvo-admin");
  // The account comes from USER, or from LOGNAME when USER is not set; it is empty when neither is
  // set.
  w.userId = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
  // The time is taken when the writer is built, so each caller builds a writer just before it
  // records.
  w.localNow = QDateTime::currentDateTime();
  return w;
}

// Only init-db passes Yes; every other command treats a missing embedded database file as an
// error.
enum class Create { No, Yes };

// Picks [LocalDataConfig] or [DataConfig] and refuses settings that cannot be read. For SQLite, a
// missing file throws before Db::open when Create is No, so a mistyped path is reported with its
// name.
std::unique_ptr<Db> openConfigured(const AppConfig& config, bool local, Create create) {
  const AppConfig::Database d = local ? config.localDatabase() : config.mainDatabase();
  if (!d.usable)
    throw DbError(QStringLiteral("the database settings in %1 cannot be read").arg(config.path()));
  if (d.settings.engine == Engine::SQLite) {
    const QString file = d.settings.database;
    if (!QFileInfo::exists(file)) {
      if (create == Create::No)
        throw DbError(QStringLiteral("the database file %1 does not exist").arg(file));
      const QString folder = QFileInfo(file).absolutePath();
      // Only the program's own data folder is created; a file named in any other folder needs that
      // folder to exist already.
      if (folder == QDir(AppConfig::dataFolder()).absolutePath()) QDir().mkpath(folder);
    }
  }
  return Db::open(d.settings, QStringLiteral("admin"));
}

// Commands other than init-db work only on this system's databases of a version it knows.
void checkKnown(Db& db, bool upgrading) {
  // schema::inspect sorts the database into five states. Only upgrade-db and backup pass
  // upgrading=true, so an older database can be backed up before it is upgraded; every other
  // command asks for upgrade-db first.
  const schema::Inspection found = schema::inspect(db);
  switch (found.state) {
    case schema::Inspection::State::Empty:
      throw DbError(QStringLiteral("the database has no schema yet: run init-db"));
    case schema::Inspection::State::Foreign:
      throw DbError(QStringLiteral("the database belongs to another program; nothing was changed"));
    case schema::Inspection::State::Newer:
      throw DbError(
          QStringLiteral("the database has schema version %1, newer than this program's %2: "
                         "upgrade the program")
              .arg(found.version)
              .arg(schema::kSchemaVersion));
    case schema::Inspection::State::Older:
      if (!upgrading)
        throw DbError(QStringLiteral("the database has schema version %1: run upgrade-db first")
                          .arg(found.version));
      break;
    case schema::Inspection::State::Current:
      break;
  }
}

// The value after `option` in args, removed with it; empty when absent.
QString takeOption(QStringList& args, const QString& option) {
  // Takes only the first occurrence. For example, ["add-shop","S1","--head-office","host=h"]
  // returns "host=h" and leaves ["add-shop","S1"]. An option that is the last item has no value:
  // the result is empty and the option stays in args, so the argument count checks below fail and
  // usage is shown.
  const qsizetype at = args.indexOf(option);
  if (at < 0 || at + 1 >= args.size()) return {};
  const QString value = args[at + 1];
  args.remove(at, 2);
  return value;
}

// Declared ahead because serverFromCommandLine needs it before its definition.
QString readPasswordFromInput();

// A server named on the command line: everything but its password, which comes from the
// environment or a prompt.
ConnectionSettings serverFromCommandLine(const QString& conninfo, const char* passwordVariable, const QString& what) {
  // A password written in the conninfo is refused. The password comes from the named environment
  // variable, or from a prompt only when standard input is a terminal; otherwise it stays empty.
  ConnectionSettings s = chain::parseConninfo(conninfo);
  if (!s.password.isEmpty())
    throw DbError(QStringLiteral("leave the password out of %1 (other users of the machine can read a command "
                                 "line); set %2 or type it when asked")
                      .arg(what, QString::fromLatin1(passwordVariable)));
  s.password = qEnvironmentVariable(passwordVariable);
  if (s.password.isEmpty() && ::isatty(STDIN_FILENO)) {
    s.password = readPasswordFromInput();
  }
  return s;
}

// The options are removed first, so whatever remains in args is only the subcommand's own
// operands, which each branch counts. The configured main database is opened and checked, even
// without --local, before the subcommand is matched. An unknown subcommand therefore reaches usage
// only after that database has opened and passed the check.
int chainCommand(const AppConfig& config, QStringList args) {
  if (args.isEmpty()) return usage();
  const QString sub = args.takeFirst();
  const QString headOfficeInfo = takeOption(args, QStringLiteral("--head-office"));
  const QString shopAddressInfo = takeOption(args, QStringLiteral("--shop-address"));
  const QString walCap = takeOption(args, QStringLiteral("--wal-cap"));
  // Every --down is removed, wherever it stands.
  const bool down = args.removeAll(QStringLiteral("--down")) > 0;
  auto db = openConfigured(config, false, Create::No);
  checkKnown(*db, false);
  // walCap is empty when --wal-cap was not given and is handed on as it is.
  if (sub == u"init-head-office" && args.isEmpty()) {
    chain::initHeadOffice(*db, say, walCap);
    return 0;
  }
  // Takes exactly one shop code, and --head-office is required.
  if (sub == u"add-shop" && args.size() == 1 && !headOfficeInfo.isEmpty()) {
    const ConnectionSettings headOffice =
        serverFromCommandLine(headOfficeInfo, "KELVO_HEAD_OFFICE_PASSWORD", QStringLiteral("--head-office"));
    // The shop's address starts as the configured connection, with its password. The host always
    // comes from --shop-address, even when that names none. Port, database and user come from it
    // only when given, so a CONNINFO with only a host keeps the configured rest.
    ConnectionSettings shopAddress = db->settings();
    if (!shopAddressInfo.isEmpty()) {
      const ConnectionSettings given = chain::parseConninfo(shopAddressInfo);
      if (!given.password.isEmpty())
        throw DbError(QStringLiteral("leave the password out of --shop-address: the shop's comes from the settings"));
      shopAddress.host = given.host;
      if (given.port > 0) shopAddress.port = given.port;
      if (!given.database.isEmpty()) shopAddress.database = given.database;
      if (!given.user.isEmpty()) shopAddress.user = given.user;
    }
    // A second connection, named head_office, made with the password found by
    // serverFromCommandLine.
    auto ho = Db::open(headOffice, QStringLiteral("head_office"));
    chain::addShop(*db, *ho, args.first(), shopAddress, headOffice, say, walCap);
    return 0;
  }
  if (sub == u"status" && args.isEmpty()) {
    const QList<chain::ShopStatus> shops = chain::status(*db);
    if (shops.isEmpty()) say(QStringLiteral("no shops in the chain"));
    bool healthy = true;
    for (const chain::ShopStatus& s : shops) {
      say(chain::statusText(s));
      healthy = healthy && !chain::needsCare(s);
    }
    // No shops counts as healthy and gives 0; any shop for which needsCare holds gives 3.
    return healthy ? 0 : 3;
  }
  // --head-office is accepted here only together with --down. Each address that is absent is
  // passed as nullptr.
  if (sub == u"resync" && args.size() == 1 && (down || headOfficeInfo.isEmpty())) {
    std::optional<ConnectionSettings> address, headOffice;
    if (!shopAddressInfo.isEmpty())
      address = serverFromCommandLine(shopAddressInfo, "KELVO_SHOP_PASSWORD", QStringLiteral("--shop-address"));
    if (!headOfficeInfo.isEmpty())
      headOffice =
          serverFromCommandLine(headOfficeInfo, "KELVO_HEAD_OFFICE_PASSWORD", QStringLiteral("--head-office"));
    if (down)
      chain::resyncDown(*db, args.first(), address ? &*address : nullptr, headOffice ? &*headOffice : nullptr, say);
    else
      chain::resync(*db, args.first(), address ? &*address : nullptr, say);
    return 0;
  }
  return usage();
}

QString readPasswordFromInput() {
  // The prompt goes to standard error and only for a terminal, so standard output holds nothing
  // but the result. One line is read without its newline, and it is empty at the end of input.
  const bool terminal = ::isatty(STDIN_FILENO);
  if (terminal) {
    err << "password: ";
    err.flush();
  }
  QTextStream in(stdin);
  return in.readLine();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program's own name is dropped, so args holds only the options and the command.
  QStringList args = QCoreApplication::arguments().mid(1);
  // --help and --version are answered before startProgram and before any configuration is read, so
  // they work without a KVconfig.ini.
  if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) return usage(out, 0);
  if (args.contains(QStringLiteral("--version"))) {
    out << "kelvo-admin " << product::version() << Qt::endl;
    return 0;
  }
  startProgram(QStringLiteral("kelvo-admin"));
  // locate gets the full arguments, which still include --config, before the loop below strips it.
  const QString configPath =
      AppConfig::locate(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
  // Removes both "--config FILE" and "--config=FILE". A --config given as the last item removes
  // only itself, through the min. The --i checks the same index again after a removal.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == u"--config") {
      args.remove(i, std::min<qsizetype>(2, args.size() - i));
      --i;
    } else if (args[i].startsWith(QStringLiteral("--config="))) {
      args.remove(i--);
    }
  }
  // --local and --demo are accepted anywhere and with any command; only init-db uses --demo.
  const bool local = args.removeAll(QStringLiteral("--local")) > 0;
  const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();

  // Runs before the configuration is loaded, so passwords can be encoded on a machine without a
  // KVconfig.ini. More than one operand shows usage.
  if (command == u"encode-password") {
    if (args.size() > 1) return usage();
    const QString password = args.isEmpty() ? readPasswordFromInput() : args.first();
    out << EncodeConfigPassword(password) << "\n";
    return 0;
  }

  // A configuration problem ends with exit 1 outside the try, so the message is not given the
  // "failed:" prefix.
  AppConfig config(configPath);
  if (!config.problem().isEmpty()) {
    err << config.problem() << "\n";
    return 1;
  }
  try {
    if (command == u"init-db") {
      auto db = openConfigured(config, local, Create::Yes);
      say(QStringLiteral("database: %1").arg(db->settings().database));
      // Refuses any database that has tables, this schema's or another program's, so init-db never
      // writes into an existing database.
      if (schema::hasSchema(*db) || !db->dialect().tables(*db).isEmpty()) {
        err << "the database already holds tables; nothing was changed\n";
        return 1;
      }
      // The hash is computed from [Security] InitialPassword and passed to schema::initialise.
      const QString hash = password::hash(config.initialPassword());
      // A till's offline database gets its users from the first download.
      const schema::Contents contents = local  ? schema::Contents::TillCache
                                        : demo ? schema::Contents::ShopWithDemo
                                               : schema::Contents::Shop;
      SystemClock clock;
      schema::initialise(*db, contents, hash, clock, say);
      say(QStringLiteral("schema version %1 created%2")
              .arg(schema::kSchemaVersion)
              .arg(demo ? QStringLiteral(" with the demo shop") : QString()));
      if (local)
        say(QStringLiteral("the till's users arrive with its first download"));
      else
        say(QStringLiteral("log in as ADMIN with the initial password set in [Security] "
                           "InitialPassword (default %1)")
                .arg(AppConfig::kDefaultInitialPassword));
      return 0;
    }
    if (command == u"upgrade-db") {
      auto db = openConfigured(config, local, Create::No);
      checkKnown(*db, true);
      const int before = schema::storedVersion(*db);
      // The journal gets an entry only when at least one step ran, with the version before as the
      // old value and the version after as the new one. An upgrade of a current database leaves no
      // record.
      const int steps = schema::upgrade(*db, schema::upgradeSteps(), say);
      if (steps > 0)
        audit::record(*db, adminWriter(), {audit::action::DatabaseUpgraded, {}, QString::number(before),
                                           QString::number(schema::storedVersion(*db))});
      say(QStringLiteral("version %1 -> %2 (%3 steps)")
              .arg(before)
              .arg(schema::storedVersion(*db))
              .arg(steps));
      return 0;
    }
    if (command == u"backup") {
      if (args.size() != 1) return usage();
      auto db = openConfigured(config, local, Create::No);
      // Passes true, so a database of an older version can still be backed up, for example before
      // upgrade-db.
      checkKnown(*db, true);
      const QString file = QFileInfo(backup::backupFileName(args.first())).absoluteFilePath();
      // Empty lines are dropped. backUpPostgres sends an empty progress text about every 200 ms
      // while pg_dump runs.
      backup::backUp(*db, file, [](const QString& line) {
        if (!line.isEmpty()) say(line);
      });
      // The record is written after the copy is made, so the backup itself does not hold it.
      audit::record(*db, adminWriter(), {audit::action::Backup, file});
      say(QStringLiteral("backup written to %1").arg(file));
      return 0;
    }
    if (command == u"restore") {
      if (args.size() != 1) return usage();
      // The database is not opened here. restoreSqlite takes the file path and does its own
      // locking, which fails while any program has the database open.
      const AppConfig::Database d = local ? config.localDatabase() : config.mainDatabase();
      if (d.settings.engine != Engine::SQLite) {
        err << "restore works on the embedded database only; on PostgreSQL restore into a new "
               "database with pg_restore and point DataConfig/database at it\n";
        return 1;
      }
      SystemClock clock;
      const QString kept = backup::restoreSqlite(d.settings.database, args.first(), clock, [](const QString& line) {
        if (!line.isEmpty()) say(line);
      });
      say(QStringLiteral("restored %1; the replaced database is kept as %2").arg(d.settings.database, kept));
      // Opened again after the replacement, so the Restore record lands in the restored database,
      // naming the backup file and the kept copy.
      auto db = openConfigured(config, local, Create::No);
      audit::record(*db, adminWriter(), {audit::action::Restore, QFileInfo(args.first()).absoluteFilePath(), kept});
      return 0;
    }
    if (command == u"verify-audit") {
      auto db = openConfigured(config, local, Create::No);
      checkKnown(*db, false);
      const audit::Verification v = audit::verify(*db);
      out << v.text() << "\n";
      out.flush();
      // Exit code 3, not 1, marks a chain that failed the check, so scripts can tell it apart from
      // an error.
      return v.ok ? 0 : 3;
    }
    // The chain commands ignore --local and always work on [DataConfig].
    if (command == u"chain") return chainCommand(config, args);
    if (command == u"reindex-pinyin") {
      auto db = openConfigured(config, local, Create::No);
      checkKnown(*db, false);
      // A chain shop's goods are the head office's: the codes come down with them.
      if (!local && chain::masterDataReadOnly(*db))
        throw DbError(QStringLiteral("this database is a chain shop: its goods and their codes come from the "
                                     "head office; run reindex-pinyin there"));
      const ReindexResult r = reindexPinyin(*db);
      out << r.rows << " goods read, " << r.changed << " codes changed\n";
      return 0;
    }
  } catch (const DbError& e) {
    err << "failed: " << e.text() << "\n";
    return 1;
  }
  // A command that is not known falls through to here.
  return usage();
}
