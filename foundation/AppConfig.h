#pragma once
#include <QString>
#include <QStringList>

#include "foundation/Db.h"
#include "foundation/IniFile.h"

namespace kelvo {

// KVconfig.ini: connection, machine number, till settings and skin of this machine.
class AppConfig {
public:
  struct Database {
    ConnectionSettings settings;
    bool usable = true;  // false when the scrambled password does not decode
  };

  // Where this machine's shop lives. An installed program (its executable under /usr, where
  // the package puts it) whose machine-wide folder exists (the package makes it) keeps the
  // configuration and the embedded databases there, one shop for every user of the machine;
  // otherwise (a build run from its folder) the user's own folders hold them.
  static inline const QString kMachineFolder = QStringLiteral("/var/lib/kelvo");
  static bool installed(const QString& programDir);
  static bool machineWide(const QString& programDir, const QString& machineFolder = kMachineFolder);

  // --config FILE, then the KELVO_CONFIG environment variable, then a file beside the
  // program; machine-wide: the machine folder's file, else one a user kept from before (in
  // the XDG configuration folders), else the machine folder's, created when first written.
  // Per user: kelvo/KVconfig.ini in the XDG configuration folders (the user's, then
  // /etc/xdg); none: the user's, created when first written.
  static QString locate(const QStringList& arguments, const QString& programDir,
                        const QString& machineFolder = kMachineFolder);
  explicit AppConfig(const QString& path);

  // Empty when the file could be read or does not exist (then every key has its default);
  // else why it cannot be used, naming the file: the program stops rather than guess.
  const QString& problem() const { return problem_; }
  // Where a new embedded database goes when the configuration names no file: the machine
  // folder, or the user's data folder (a database beside the program would sit where file
  // dialogs go). Without arguments: for this running program.
  static QString dataFolder();
  static QString dataFolder(const QString& programDir, const QString& machineFolder = kMachineFolder);
  static QString userDataFolder();

  // Where this configuration's embedded databases go when it names no file.
  QString defaultDataFolder() const;
  const QString& path() const { return ini_.path(); }
  QString folder() const;
  IniFile& ini() { return ini_; }
  const IniFile& ini() const { return ini_; }
  bool save(QString* error = nullptr) const { return ini_.save(error); }

  Database mainDatabase() const;   // [DataConfig]
  Database localDatabase() const;  // [LocalDataConfig]

  QString backOfficeMachine() const { return ini_.value("DataConfig", "machine"); }
  QString tillMachine() const { return ini_.value("Set", "machine"); }
  QString tillWarehouse() const { return ini_.value("Set", "ckid"); }
  bool printReceipt() const { return ini_.boolValue("Set", "print"); }
  bool customerDisplay() const { return ini_.boolValue("Set", "gx"); }
  QString displayDevice() const { return ini_.value("Set", "DisplayPort"); }  // empty: first serial device
  QString skinFile() const { return ini_.value("skin", "skinfile"); }
  bool useSkin() const { return ini_.boolValue("skin", "useskin"); }
  QString backgroundPicture() const { return ini_.value("pic", "pic"); }

  // Shop settings with built-in defaults (printed in the README).
  QString initialPassword() const { return ini_.value("Security", "InitialPassword", kDefaultInitialPassword); }
  QString returnPasswordDefault() const {
    return ini_.value("Security", "ReturnPasswordDefault", kDefaultReturnPassword);
  }

  static inline const QString kDefaultInitialPassword = QStringLiteral("123456");
  static inline const QString kDefaultReturnPassword = QStringLiteral("888888");
  static inline const QString kFileName = QStringLiteral("KVconfig.ini");

private:
  Database readDatabase(const char* section, const char* driverKey, const char* ipKey, const char* pwdKey,
                        const char* dbKey, const char* usrKey, const QString& defaultFile) const;
  IniFile ini_;
  QString problem_;
};

}  // namespace kelvo
