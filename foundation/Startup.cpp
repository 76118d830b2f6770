#include "foundation/Startup.h"

#include "foundation/Dialect.h"
#include "foundation/PasswordHash.h"
#include "foundation/schema/Schema.h"

namespace kelvo::startup {

Connected connect(const AppConfig::Database& config, const QString& connectionName,
                  const QString& failureText, const QString& initialPassword) {
  Connected out;
  if (!config.usable) {
    out.failure = failureText;
    out.detail = QStringLiteral("the configured password or driver cannot be read");
    return out;
  }
  try {
    auto db = Db::open(config.settings, connectionName);
    if (db->engine() == Engine::SQLite && db->dialect().tables(*db).isEmpty()) {
      schema::createSchema(*db, password::hash(initialPassword));
      out.created = true;
    }
    out.db = std::move(db);
  } catch (const DbError& e) {
    out.failure = failureText;
    out.detail = e.text();
  }
  return out;
}

}  // namespace kelvo::startup
