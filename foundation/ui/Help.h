#pragma once
#include <QDialog>

class QTextBrowser;

namespace kelvo::ui {

// "帮助": the page of one window (what it is for, its keys) from the pages that ship with
// the program (help/<window>.html, found as the pictures are), with links to the others and
// to the index. Below a window's page, the keys its buttons and menu items carry now.
class HelpDialog : public QDialog {
  Q_OBJECT
public:
  // window: the window the page is about (its object name picks the page); may be null.
  HelpDialog(const QString& windowName, const QWidget* window, QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }
  QString page() const { return page_; }  // the file shown first

private:
  QTextBrowser* browser_;
  QString page_;
};

// The folder of the help pages.
QString helpFolder();
// The page file of a window (help/TFormXXX.html), or the index when it has none.
QString helpPage(const QString& windowName);
// The keys a window's buttons and actions carry ("Alt+S 保存", "F7 挂单"), one a line.
QStringList windowKeys(const QWidget* window);
// F1: the help of the window that holds `from` (modal, over that window).
void showHelp(QWidget* from);

}  // namespace kelvo::ui
