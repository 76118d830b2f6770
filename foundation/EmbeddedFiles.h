#pragma once
#include <QString>
#include <QStringList>

namespace kelvo {

// The embedded database files this process has opened: file dialogs keep out of their
// folders. Db records each one it opens.
void noteEmbeddedFile(const QString& file);
QStringList embeddedFiles();

}  // namespace kelvo
