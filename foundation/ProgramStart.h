#pragma once
#include <QList>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace kelvo {

// Called once by each program right after its application object: Qt's own texts
// (standard buttons, file and input dialogs) in Chinese, and the log file
// `program`.log in the user's state folder (see Log.h).
void startProgram(const QString& program);

// Loads Qt's Chinese catalogues into the application; empty when none is installed.
QList<QTranslator*> installQtChinese(QCoreApplication& app);

}  // namespace kelvo
