#pragma once
// "连锁状态": at a chain's head office, every shop's replication as `kelvo-admin chain status`
// shows it, without a shell.
#include <QList>
#include <QWidget>

#include "backoffice/Chain.h"

class QPlainTextEdit;
class QPushButton;

namespace kelvo {

class DataGrid;
class Prompt;
class Session;

class TFormLSZT : public QWidget {
  Q_OBJECT
 public:
  TFormLSZT(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  // Reads every shop's state again (asks each shop's server; an unreachable one is told).
  void refresh();
  // Test seam: the state read, in place of the servers.
  std::function<QList<chain::ShopStatus>()> readStatus;

  DataGrid* grid = nullptr;
  QPlainTextEdit* edt_detail = nullptr;
  QPushButton* btn_refresh = nullptr;
  QPushButton* btn_close = nullptr;

 private:
  void showDetail();
  Session& session_;
  Prompt& prompt_;
  QList<chain::ShopStatus> shops_;
};

// The window, or nullptr (after saying why) where the database is no head office.
QWidget* newChainStatusWindow(Session& session, Prompt& prompt);

}  // namespace kelvo
