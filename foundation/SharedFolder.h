#pragma once
#include <QFileDevice>
#include <QString>

namespace kelvo {

// Files the programs make (databases, their configuration, restored copies) hold password
// digests and members' data: readable and writable by their owner only, except in a folder
// shared by a group (its set-group-ID bit set, as the package makes /var/lib/kelvo), where
// the folder's group reads and writes them too, so every staff account of the machine works
// on one shop.
QFileDevice::Permissions privateFilePermissions(const QString& file);
bool isSharedFolder(const QString& folder);

// Empty when `folder` is not a shared folder or this user may write in it; else what to do, in
// the shop's words.
QString sharedFolderProblem(const QString& folder);

}  // namespace kelvo
