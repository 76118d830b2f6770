/*
 * Builds the F1 help. showHelp climbs from the given widget to the window whose object name
 * helpWindowName gives, and HelpDialog shows that window's page from the help folder, or the index
 * when there is none. Below the page it lists the keys the window's shown buttons and actions
 * carry now. windowKeys takes each button's Alt letter through mnemonicOf and each shortcut as
 * native text, with captions cleaned by plain.
 */
#include "foundation/ui/Help.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/WindowKeys.h"

namespace kelvo::ui {
namespace {

// Every help dialog carries this object name, and showHelp looks for it among the ancestors so
// that F1 never opens help inside help.
const char* const kHelpDialogName = "dlg_help";

// "&S" in a caption: the letter Alt takes; nothing for "&&".
QChar mnemonicOf(const QString& text) {
  // Stops one short of the end, so a trailing '&' yields nothing. In "A&&B &Save" the "&&" is
  // stepped over and 'S' is returned, uppercased.
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != u'&') continue;
    if (text.at(i + 1) == u'&') {
      ++i;
      continue;
    }
    return text.at(i + 1).toUpper();
  }
  return {};
}

// "&&" is parked as \x01 while single ampersands are removed, then restored: "Save && &Close"
// becomes "Save & Close".
QString plain(QString text) { return text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&').replace(u'\x01', u'&').simplified(); }

}  // namespace

QString helpFolder() { return programFile(QStringLiteral("help")); }

QString helpPage(const QString& windowName) {
  const QDir dir(helpFolder());
  // An empty name, or a window without its own page, falls back to index.html.
  if (!windowName.isEmpty() && QFileInfo::exists(dir.filePath(windowName + QStringLiteral(".html"))))
    return dir.filePath(windowName + QStringLiteral(".html"));
  return dir.filePath(QStringLiteral("index.html"));
}

QStringList windowKeys(const QWidget* window) {
  QStringList keys;
  if (!window) return keys;
  // A line is added only when both key and caption are non-empty and the same line is not already
  // listed. A button with both an Alt letter and a shortcut gives two lines.
  auto add = [&](const QString& key, const QString& what) {
    const QString line = key + QStringLiteral("：") + what;
    if (!key.isEmpty() && !what.isEmpty() && !keys.contains(line)) keys << line;
  };
  for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->isHidden()) continue;
    if (const QChar m = mnemonicOf(b->text()); !m.isNull()) add(QStringLiteral("Alt+") + m, plain(b->text()));
    if (!b->shortcut().isEmpty()) add(b->shortcut().toString(QKeySequence::NativeText), plain(b->text()));
  }
  for (const QAction* a : window->findChildren<QAction*>()) {
    if (!a->isVisible() || a->shortcut().isEmpty()) continue;
    add(a->shortcut().toString(QKeySequence::NativeText), plain(a->text()));
  }
  return keys;
}

HelpDialog::HelpDialog(const QString& windowName, const QWidget* window, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(kHelpDialogName));
  setWindowTitle(QStringLiteral("帮助"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("txt_help"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  // Relative links and pictures in the pages resolve against the help folder.
  browser_->setSearchPaths({helpFolder()});
  page_ = helpPage(windowName);
  QFile file(page_);
  QString html;
  if (file.open(QIODevice::ReadOnly)) html = QString::fromUtf8(file.readAll());
  else html = QStringLiteral("<p>没有找到帮助文件（%1）。</p>").arg(page_.toHtmlEscaped());
  // The keys the window carries as it is now, so the page stays true to it.
  if (const QStringList keys = windowKeys(window); !keys.isEmpty()) {
    QString list = QStringLiteral("<h3>本窗口按钮和菜单的按键</h3><ul>");
    for (const QString& k : keys) list += QStringLiteral("<li>") + k.toHtmlEscaped() + QStringLiteral("</li>");
    list += QStringLiteral("</ul>");
    // The key list goes before the closing body tag, found case-insensitively, or at the very end
    // when the page has none (as in the not-found text).
    const int end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    html.insert(end < 0 ? html.size() : end, list);
  }
  browser_->setHtml(html);

  auto* buttons = new QDialogButtonBox(this);
  auto* index = buttons->addButton(QStringLiteral("目录(&I)"), QDialogButtonBox::ActionRole);
  index->setObjectName(QStringLiteral("btn_index"));
  buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btn_close"));
  connect(index, &QPushButton::clicked, this,
          [this] { browser_->setSource(QUrl::fromLocalFile(QDir(helpFolder()).filePath(QStringLiteral("index.html")))); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addWidget(buttons);
  // Fits small screens (800x600).
  QSize size(640, 480);
  // Bounded to 90% of the available screen area: on 640x480 the dialog becomes 576x432.
  if (const QScreen* s = parent ? parent->screen() : screen()) size = size.boundedTo(s->availableGeometry().size() * 0.9);
  resize(size);
}

void showHelp(QWidget* from) {
  if (!from) return;
  QWidget* top = from->window();
  // F1 inside the help itself does not open another.
  for (const QWidget* w = from; w; w = w->parentWidget())
    if (w->objectName() == QLatin1String(kHelpDialogName)) return;
  const QString name = helpWindowName(from);
  const QWidget* window = from;
  while (window && window->objectName() != name) window = window->parentWidget();
  HelpDialog dialog(name, window, top);
  dialog.exec();
}

}  // namespace kelvo::ui
