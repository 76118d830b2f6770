/*
 * Holds an INI file as its list of text lines. Reading scans those lines, and writing edits or
 * inserts single lines, so comments, blank lines and order stay as they were. load or setText fill
 * the lines; value, contains and boolValue read them through findSection and findKey; setValue
 * changes them; save writes text() back through QSaveFile.
 */
#include "foundation/IniFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "foundation/SharedFolder.h"

namespace kelvo {

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::load() {
  // The lines are cleared first, so a missing file leaves an empty file in memory rather than the
  // earlier contents.
  lines_.clear();
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  // A UTF-8 byte order mark is dropped so that it does not become part of the first line.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  setText(QString::fromUtf8(bytes));
  return true;
}

int IniFile::firstUnreadableLine() const {
  for (int i = 0; i < lines_.size(); ++i) {
    const QString& line = lines_[i];
    const QString t = line.trimmed();
    // A NUL character makes a line unreadable even when the line would otherwise parse.
    if (line.contains(QChar(0))) return i;
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || !sectionName(line).isEmpty()) continue;
    QString k, v;
    if (!splitKey(line, &k, &v)) return i;
  }
  return -1;
}

void IniFile::setText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines_ = t.split(u'\n');
  while (!lines_.isEmpty() && lines_.last().trimmed().isEmpty()) lines_.removeLast();
}

bool IniFile::save(QString* error) const {
  // The user's configuration folder may not exist yet on a new machine.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("无法保存配置文件 %1（%2）").arg(path_, f.errorString());
    return false;
  }
  f.write(text().toUtf8());
  if (!f.commit()) {
    if (error) *error = QStringLiteral("无法保存配置文件 %1（%2）").arg(path_, f.errorString());
    return false;
  }
  // Permissions are set on the file after commit, and a failure to set them is not reported.
  QFile::setPermissions(path_, privateFilePermissions(path_));
  return true;
}

QString IniFile::sectionName(const QString& line) {
  const QString t = line.trimmed();
  // "[ Shop ]" gives "Shop", while "[]" gives an empty name and so is not a header.
  if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']')) return t.mid(1, t.size() - 2).trimmed();
  return {};
}

bool IniFile::splitKey(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || t.startsWith(u'[')) return false;
  const int eq = t.indexOf(u'=');
  // A line with no '=', or one that starts with it such as "=x", is not a key.
  if (eq <= 0) return false;
  *key = t.left(eq).trimmed();
  QString v = t.mid(eq + 1).trimmed();
  // One pair of surrounding quotes is removed: name = "a b" gives a b.
  if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
  *value = v;
  return true;
}

int IniFile::findSection(const QString& section) const {
  for (int i = 0; i < lines_.size(); ++i) {
    const QString name = sectionName(lines_[i]);
    if (!name.isEmpty() && name.compare(section, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int IniFile::findKey(int sectionLine, const QString& key) const {
  for (int i = sectionLine + 1; i < lines_.size(); ++i) {
    // Keys are looked for only up to the next section header.
    if (!sectionName(lines_[i]).isEmpty()) break;
    QString k, v;
    if (splitKey(lines_[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
  const int s = findSection(section);
  if (s < 0) return def;
  const int k = findKey(s, key);
  if (k < 0) return def;
  QString name, v;
  splitKey(lines_[k], &name, &v);
  // A key that is present with an empty value returns an empty string, not def.
  return v;
}

bool IniFile::contains(const QString& section, const QString& key) const {
  const int s = findSection(section);
  return s >= 0 && findKey(s, key) >= 0;
}

bool IniFile::boolValue(const QString& section, const QString& key, bool def) const {
  if (!contains(section, key)) return def;
  bool ok = false;
  // Only an integer counts: "1" and "2" are true, "0" is false, and "yes" is false as well, not
  // def.
  const int n = value(section, key).toInt(&ok);
  return ok && n != 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  const QString line = key + u'=' + value;
  int s = findSection(section);
  if (s < 0) {
    // A new section goes at the end of the file, after one blank line unless the file is empty.
    if (!lines_.isEmpty()) lines_.append(QString());
    lines_.append(u'[' + section + u']');
    lines_.append(line);
    return;
  }
  const int k = findKey(s, key);
  if (k >= 0) {
    // Keep the spelling of the key already in the file.
    QString oldKey, oldValue;
    splitKey(lines_[k], &oldKey, &oldValue);
    // Only the value is replaced, and the old spacing and quotes are lost: Name = "x" becomes
    // Name=y.
    lines_[k] = oldKey + u'=' + value;
    return;
  }
  // After the section's last key, so a comment heading the next section stays with it.
  int insertAt = s + 1;
  for (int i = s + 1; i < lines_.size(); ++i) {
    if (!sectionName(lines_[i]).isEmpty()) break;
    QString k, v;
    // Blank and comment lines after the last key stay below the new line. A section with no keys
    // gets the new line right after its header.
    if (splitKey(lines_[i], &k, &v)) insertAt = i + 1;
  }
  lines_.insert(insertAt, line);
}

}  // namespace kelvo
