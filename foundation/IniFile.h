#pragma once
#include <QString>
#include <QStringList>

namespace kelvo {

// An initialisation file read and written the way the shop's installers expect: section
// and key names match without case, and writing keeps every other line and comment.
class IniFile {
public:
  IniFile() = default;
  explicit IniFile(QString path);

  bool load();                   // false when the file is missing or unreadable (reads as empty)
  // The index of the first line that is neither blank, a comment, a section header nor
  // key=value (a damaged or foreign file); -1 when every line reads.
  int firstUnreadableLine() const;
  bool save(QString* error = nullptr) const;  // owner-only permissions: it may hold a password
  const QString& path() const { return path_; }

  QString value(const QString& section, const QString& key, const QString& def = {}) const;
  bool contains(const QString& section, const QString& key) const;
  bool boolValue(const QString& section, const QString& key, bool def = false) const;
  void setValue(const QString& section, const QString& key, const QString& value);
  void setBool(const QString& section, const QString& key, bool v) { setValue(section, key, v ? "1" : "0"); }

  QString text() const { return lines_.join(u'\n') + u'\n'; }
  void setText(const QString& text);

private:
  int findSection(const QString& section) const;  // index of the header line, -1 when absent
  int findKey(int sectionLine, const QString& key) const;
  static QString sectionName(const QString& line);  // empty when not a header
  static bool splitKey(const QString& line, QString* key, QString* value);

  QString path_;
  QStringList lines_;
};

}  // namespace kelvo
