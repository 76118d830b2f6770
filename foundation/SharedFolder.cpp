/*
 * Uses POSIX stat to recognise directories that have the set-group-ID bit. New files in such a
 * folder also get group read and write permission. When the current user cannot write into such a
 * folder, the code explains what to do in the shop's words.
 */
#include "foundation/SharedFolder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace kelvo {

bool isSharedFolder(const QString& folder) {
  struct stat st {};
  // A path that cannot be stat'ed, such as a missing one, counts as not shared.
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID);
}

QFileDevice::Permissions privateFilePermissions(const QString& file) {
  QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  // The file's containing folder decides, so the file itself need not exist yet.
  if (isSharedFolder(QFileInfo(file).absolutePath()))
    p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
  return p;
}

QString sharedFolderProblem(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  struct stat st {};
  // Only the shared folder: a configuration kept read-only elsewhere (/etc) is read as ever.
  if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_ISGID)) return {};
  // access() checks with the real user ID; read, write and search must all be allowed.
  if (::access(name.constData(), R_OK | W_OK | X_OK) == 0) return {};
  const struct group* g = ::getgrgid(st.st_gid);
  // Lookups that fail fall back to the numeric group ID and to a placeholder user name, so the
  // message is always complete.
  const QString group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
  const struct passwd* pw = ::getpwuid(::getuid());
  const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("用户名");
  return QStringLiteral(
             "本机各用户共用的数据文件夹 %1 不能写入：系统用户 %2 还不是 %3 组的成员。\n"
             "请让本机管理员执行 sudo adduser %2 %3，然后注销并重新登录系统，再启动本程序。")
      .arg(folder, user, group);
}

}  // namespace kelvo
