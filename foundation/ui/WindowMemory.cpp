/*
 * Keeps per-user values in one INI section, with keys and values percent-escaped. It rereads the
 * file only when its size or modification time changes. Two application-level event filters build
 * on it: one restores a TForm window's place on its first show and saves it on hide and at quit.
 * The other, a keeper owned by each list, restores its search bar at setup and saves it when the
 * list is hidden. Nothing is remembered until start() gives a file and a user.
 */
#include "foundation/ui/WindowMemory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "foundation/ui/WindowKeys.h"

namespace kelvo::ui {
namespace {

// A file this large is not ours: it is neither read nor written.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// Set by keepPlace; any window carrying it is never restored or saved.
const char* const kKeepPlace = "kelvoKeepPlace";
// Marks a window whose first show has been handled. Later shows do not restore it again, and only
// marked windows are saved.
const char* const kPlaced = "kelvoPlaced";

// Keys and values as IniFile keeps them: no line breaks, no quotes or spaces it would take
// off, and in keys nothing that ends a key or reads as a section or comment.
QString escaped(const QString& text, bool key) {
  // Each special character becomes % and two upper-case hex digits. Every special character is
  // below 0x80, so the code is always two digits: a space gives "%20", and "=" in a key gives
  // "%3D". Other characters, including non-ASCII ones, pass through unchanged.
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool special = u < 0x20 || u == u'%' || u == u' ' || u == u'"' ||
                         (key && (u == u'=' || u == u'[' || u == u']' || u == u';' || u == u'#'));
    if (special) out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
    else out += c;
  }
  return out;
}

// Non-ASCII characters were never escaped, so they go through UTF-8 and back unchanged. A literal
// % was written as "%25", so it decodes back to itself.
QString unescaped(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

}  // namespace

WindowMemory& WindowMemory::shared() {
  static WindowMemory memory;
  return memory;
}

QString WindowMemory::fileBeside(const QString& configFolder) {
  const QString beside = QDir(configFolder).filePath(kFileName);
  const QFileInfo file(beside), folder(configFolder);
  // The file beside the configuration is used if it exists and can be written, or if it does not
  // exist and the folder is a writable directory. Otherwise the user's configuration folder is
  // used, under kelvo/.
  if (file.exists() ? file.isWritable() : folder.isDir() && folder.isWritable()) return beside;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("kelvo/") + kFileName);
}

void WindowMemory::start(const QString& file, const QString& userId) {
  // Stopping first drops the previous user's cached file. An empty file or a blank user then
  // leaves the memory inactive, because section_ stays empty.
  stop();
  if (file.isEmpty() || userId.trimmed().isEmpty()) return;
  file_ = file;
  QString program = QCoreApplication::applicationName();
  if (program.isEmpty()) program = QStringLiteral("Kelvo");
  // Spaces inside the names are escaped, so the single space is the only separator: program
  // "Kelvo" and user "007" give the section "Kelvo 007".
  section_ = escaped(program, true) + u' ' + escaped(userId.trimmed(), true);
}

void WindowMemory::stop() {
  file_.clear();
  section_.clear();
  ini_ = IniFile();
  readStamp_ = QDateTime();
  // A size of -1 means no existing file has been read.
  readSize_ = -1;
  usable_ = false;
}

bool WindowMemory::refresh() const {
  const QFileInfo info(file_);
  if (!info.exists()) {
    // A missing file counts as usable, so setValue can create it. The empty IniFile is only
    // rebuilt when a file had been read before or the last verdict was unusable.
    if (readSize_ != -1 || !usable_) ini_ = IniFile(file_);
    readSize_ = -1;
    readStamp_ = QDateTime();
    usable_ = true;
    return true;
  }
  // With an unchanged size and modification time, the previous verdict is reused without reading
  // the file.
  if (info.size() == readSize_ && info.lastModified() == readStamp_) return usable_;
  readSize_ = info.size();
  readStamp_ = info.lastModified();
  ini_ = IniFile(file_);
  // One that cannot be read is left as it is rather than written over.
  usable_ = info.isFile() && info.size() <= kMaxBytes && ini_.load();
  // An unusable file leaves an empty IniFile behind. value() then returns empty, and setValue()
  // refuses before anything could overwrite the file.
  if (!usable_) ini_ = IniFile(file_);
  return usable_;
}

QString WindowMemory::value(const QString& key) const {
  if (!active()) return {};
  refresh();
  // The result of refresh is not needed here, since an unusable file leaves ini_ empty and the
  // lookup returns empty.
  return unescaped(ini_.value(section_, escaped(key, true)));
}

bool WindowMemory::setValue(const QString& key, const QString& value) {
  if (!active() || !refresh()) return false;
  const QString k = escaped(key, true), v = escaped(value, false);
  // An unchanged value is not written again, so the file is only rewritten when something differs.
  if (ini_.contains(section_, k) && ini_.value(section_, k) == v) return true;
  ini_.setValue(section_, k, v);
  if (!ini_.save()) return false;
  // Recording the stamp of its own save keeps the next refresh from rereading what was just
  // written.
  const QFileInfo info(file_);
  readSize_ = info.size();
  readStamp_ = info.lastModified();
  return true;
}

// Places -----------------------------------------------------------------------------------

namespace {

// Only top-level windows named TForm… of a plain window, dialog, sheet or tool type qualify, and
// only when not opted out and not full screen.
bool ownPlace(const QWidget* w) {
  if (!w->isWindow() || !w->objectName().startsWith(QLatin1String("TForm"))) return false;
  if (w->property(kKeepPlace).toBool() || (w->windowState() & Qt::WindowFullScreen)) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

QString placeKey(const QWidget* w) { return w->objectName() + QStringLiteral(".place"); }

// The stored text is "x,y,w,h" or "x,y,w,h,max", for example "10,20,800,600,max". Any other shape,
// a non-number, or a fifth part other than "max" leaves the window as it opens.
void restorePlace(QWidget* w) {
  const QStringList parts = WindowMemory::shared().value(placeKey(w)).split(u',');
  if (parts.size() != 4 && parts.size() != 5) return;
  int n[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return;
  }
  const bool maximised = parts.size() == 5 && parts[4].trimmed() == u"max";
  if (parts.size() == 5 && !maximised) return;
  QRect r(n[0], n[1], n[2], n[3]);
  // The size is clamped to the window's minimum and maximum, and the whole rectangle must then lie
  // inside one screen's available area.
  r.setSize(r.size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
  if (r.width() < 1 || r.height() < 1) return;
  // A screen that is gone or smaller now: the window opens as it would by default.
  bool fits = false;
  for (const QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().contains(r)) fits = true;
  if (!fits) return;
  if (maximised) {
    // The normal geometry is set before maximising, so the window returns to it when unmaximised.
    w->setGeometry(r);
    w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  } else {
    w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    w->setGeometry(r);
  }
}

void savePlace(const QWidget* w) {
  if (!WindowMemory::shared().active()) return;
  const bool maximised = w->isMaximized();
  // A maximised or minimised window stores its normal geometry, the size it returns to, and "max"
  // marks the state.
  QRect r = maximised || w->isMinimized() ? w->normalGeometry() : w->geometry();
  if (!r.isValid()) r = w->geometry();
  if (!r.isValid()) return;
  QString text = QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  if (maximised) text += QStringLiteral(",max");
  WindowMemory::shared().setValue(placeKey(w), text);
}

class PlaceFilter : public QObject {
public:
  using QObject::QObject;

  // Only windows that are visible and were placed on their first show are saved.
  static void saveAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->property(kPlaced).toBool() && ownPlace(w)) savePlace(w);
  }

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    // Only non-spontaneous show and hide events, those sent by show(), hide() or close(), are
    // handled. Window-system minimising is not. The filter always returns false, so every event
    // still reaches its window.
    if ((type != QEvent::Show && type != QEvent::Hide) || e->spontaneous() || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || !ownPlace(w)) return false;
    if (type == QEvent::Show) {
      // Later shows of an already placed window change nothing.
      if (w->property(kPlaced).toBool()) return false;
      w->setProperty(kPlaced, true);
      if (WindowMemory::shared().active()) restorePlace(w);
    } else if (w->property(kPlaced).toBool()) {
      savePlace(w);
    }
    return false;
  }
};

}  // namespace

// The static QPointer installs the filter once. If the filter is deleted, a later call installs a
// new one.
QObject* rememberWindows(QApplication& app) {
  static QPointer<PlaceFilter> filter;
  if (!filter) {
    filter = new PlaceFilter(&app);
    app.installEventFilter(filter);
    // Windows still open at the end (the program quits from a menu) keep their places too.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, filter, &PlaceFilter::saveAll);
  }
  return filter;
}

void keepPlace(QWidget* window) { window->setProperty(kKeepPlace, true); }

// Searches ---------------------------------------------------------------------------------

namespace {

// For example "TFormGoods.search". A list with no TForm ancestor gets an empty key, so its search
// is neither restored nor saved.
QString searchKey(const QWidget* list) {
  const QString window = helpWindowName(list);
  return window.isEmpty() ? QString() : window + QStringLiteral(".search");
}

// Parented to the list, the keeper is destroyed with it, and its filter sees only that list's
// events.
class SearchKeeper : public QObject {
public:
  SearchKeeper(QWidget* list, QComboBox* condition, QComboBox* op, QLineEdit* content, SearchCheck check)
      : QObject(list), list_(list), condition_(condition), op_(op), content_(content), check_(std::move(check)) {
    list->installEventFilter(this);
  }

  // The saved text is "condition\top\tcontent", split at the first two tabs only, so
  // "Name\tlike\tmilk" gives Name, like and milk, and any further tabs stay in the content.
  void restore() {
    const QString key = searchKey(list_);
    if (key.isEmpty()) return;
    const QString saved = WindowMemory::shared().value(key);
    const qsizetype first = saved.indexOf(u'\t');
    const qsizetype second = first < 0 ? -1 : saved.indexOf(u'\t', first + 1);
    if (second < 0) return;
    const QString condition = saved.left(first), op = saved.mid(first + 1, second - first - 1),
                  content = saved.mid(second + 1);
    // Only what the boxes offer now, and what the list would take.
    const int c = condition_->findText(condition, Qt::MatchExactly);
    // The operator itself, kept as the item's data under its word (a box of plain texts: the text).
    int o = op.isEmpty() ? -1 : op_->findData(op);
    if (o < 0 && !op.isEmpty()) o = op_->findText(op, Qt::MatchExactly);
    // A condition no longer offered, or an operator that matches neither an item's data nor its
    // text, restores nothing. An empty operator leaves the operator box as it is.
    if (c < 0 || (!op.isEmpty() && o < 0)) return;
    if (check_ && !check_(condition, op, content)) return;
    condition_->setCurrentIndex(c);
    if (o >= 0) op_->setCurrentIndex(o);
    content_->setText(content);
  }

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A non-spontaneous hide of the list, as when its window closes, saves the search. The event
    // itself is never consumed.
    if (o == list_ && e->type() == QEvent::Hide && !e->spontaneous()) save();
    return false;
  }

private:
  void save() {
    // The QPointers guard against boxes destroyed before the list.
    if (!condition_ || !op_ || !content_ || !WindowMemory::shared().active()) return;
    const QString key = searchKey(list_);
    if (key.isEmpty() || condition_->currentIndex() < 0) return;
    const QVariant data = op_->currentIndex() < 0 ? QVariant() : op_->itemData(op_->currentIndex());
    // The operator is saved as its item data when there is any, else as its text, matching the
    // order restore() looks it up in.
    const QString condition = condition_->currentText(), op = data.isValid() ? data.toString() : op_->currentText(),
                  content = content_->text();
    if (check_ && !check_(condition, op, content)) return;
    WindowMemory::shared().setValue(key, condition + u'\t' + op + u'\t' + content);
  }

  // A plain pointer is enough: the list is the keeper's parent and outlives it.
  QWidget* list_;
  QPointer<QComboBox> condition_;
  QPointer<QComboBox> op_;
  QPointer<QLineEdit> content_;
  SearchCheck check_;
};

}  // namespace

// With any pointer null nothing is installed. The keeper belongs to the list, and the search is
// restored only when the memory is already active.
void rememberSearch(QWidget* list, QComboBox* condition, QComboBox* op, QLineEdit* content, SearchCheck acceptable) {
  if (!list || !condition || !op || !content) return;
  auto* keeper = new SearchKeeper(list, condition, op, content, std::move(acceptable));
  if (WindowMemory::shared().active()) keeper->restore();
}

}  // namespace kelvo::ui
