#pragma once
#include <QString>

namespace kelvo {

class AppConfig;

// Skins are Qt style sheets kept in files under skin/ (the default "skin/msn.skn" holds one).
namespace skin {

inline const QString kDefaultFile = QStringLiteral("skin/msn.skn");

// [skin] skinfile, or the default file beside the program.
QString fileOf(const AppConfig& config);
// Restyles the whole program from the file; false (and nothing changed) when it cannot be read.
bool apply(const QString& file);
void off();
bool isOn();
// The person picked a skin: applied, and kept for the next start (skinfile, useskin on).
// False, with the configuration untouched, when the file cannot be used.
bool choose(AppConfig& config, const QString& file);
inline const QString kUnusable = QStringLiteral("皮肤文件“%1”不能读取或是空的，皮肤没有更换。请另选一个皮肤文件。");
// Start-up: the file of the configuration, switched on or off by [skin] useskin. Failures
// leave the program unskinned.
void applyFromConfig(const AppConfig& config);

}  // namespace skin
}  // namespace kelvo
