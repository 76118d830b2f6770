#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <optional>

#include "backoffice/ui/ActionTable.h"
#include "users/Permissions.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class QFrame;

namespace kelvo {
class Session;
class Prompt;
class AppConfig;
}  // namespace kelvo

namespace kelvo::backoffice {

class WindowStrip;
class BackgroundArea;

// The back office's frame: menu, toolbar, the strip of open windows, the background picture
// and the status bar; child windows open inside it.
class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent = nullptr);
  // Once, when the window is first shown after the login.
  void prepare();

  QAction* action(const QString& name) const;  // nullptr when that function does not exist
  void run(const QString& actionName);         // what its menu item does (nothing when disabled)
  // The child window of an action, when open.
  QMdiSubWindow* childWindow(const QString& actionName) const;
  QMdiArea* mdiArea() const;
  WindowStrip* strip() const { return pnl1_; }
  const std::optional<Flags>& flags() const { return flags_; }
  bool hasBackground() const;

  // Command handlers of the frame's own actions.
  void changeBackground();
  void changeSkin();
  void tile();
  void cascade();
  bool setBackground(const QString& file);  // false when the picture does not load

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void buildMenu();
  void listOpenWindows(QMenu* menu);  // the 窗口 menu's list of open windows
  void buildToolbar();
  void fillStatusBar();
  void applyPermissions();
  void loadBackground();
  void openAction(const ActionDef& def);
  void showStockReminder();

  Session& session_;
  Prompt& prompt_;
  AppConfig& config_;
  AppContext context_;
  BackgroundArea* mdi_;
  WindowStrip* pnl1_;
  QFrame* Panel1_;
  QHash<QString, QAction*> actions_;
  QHash<QString, QPointer<QMdiSubWindow>> children_;
  QList<QPair<QToolButton*, QString>> toolButtons_;  // button, action
  std::optional<Flags> flags_;
  bool prepared_ = false;
};

}  // namespace kelvo::backoffice
