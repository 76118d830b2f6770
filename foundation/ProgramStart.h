#pragma once
#include <QList>
#include <QString>
#include <optional>

class QCoreApplication;
class QTranslator;

namespace kelvo {

// Called once by each program right after its application object: Qt's own texts
// (standard buttons, file and input dialogs) in Chinese, and the log file
// `program`.log in the user's state folder (see Log.h).
void startProgram(const QString& program);

// "--help" and "--version" of a window program, answered on standard output before any
// window or database: the exit code to end with, or nothing when the program goes on.
// "--help" shows `about` (usage line and what the program is for) and the options every
// window program takes (the manual pages show the same).
std::optional<int> answerCommandLine(int argc, char** argv, const char* program, const char* about);

// Loads Qt's Chinese catalogues into the application; empty when none is installed.
QList<QTranslator*> installQtChinese(QCoreApplication& app);

}  // namespace kelvo
