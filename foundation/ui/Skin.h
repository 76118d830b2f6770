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
// Start-up: the file of the configuration, switched on or off by [skin] useskin. Failures
// leave the program unskinned.
void applyFromConfig(const AppConfig& config);

}  // namespace skin
}  // namespace kelvo
