#pragma once
#include <QWidget>

#include "users/UserPurview.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace kelvo {

class DataGrid;

// "用户及权限": permission sets on the left, their users on the right.
class TFormUserPurview : public QWidget {
  Q_OBJECT
public:
  TFormUserPurview(Session& session, Prompt& prompt, const QString& initialPassword, QWidget* parent = nullptr);

  // The context menu of the tree and the buttons.
  void addSet();
  void renameSet();
  void deleteSet();
  void loadSets();
  void editFlags();
  void addUser();
  void editUser();
  void deleteUser();
  void printUsers();
  void exportUsers();
  void showAllUsers();

  QString currentSet() const;  // code of the tree's current row, empty without one

private:
  void showUsers(const QString& purviewid);
  void reloadUsers();

  Session& session_;
  Prompt& prompt_;
  UserPurviewLogic logic_;
  QTreeWidget* tv1;
  DataGrid* DBGridEh1;
  QString listed_;  // set whose users are listed; empty: all users
};

}  // namespace kelvo
