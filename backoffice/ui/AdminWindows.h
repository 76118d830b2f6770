#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "backoffice/QueryAnalyser.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kelvo {

class AppConfig;
class DataGrid;
class Prompt;
class Session;

inline const QString kNoRight = QStringLiteral("您没有使用此功能的权限");

// Administrative windows ask again for their right when they open and before they act:
// the rights read at start may be old, and a failed read allows nothing.
bool stillAllowed(Session& session, Prompt& prompt, const QString& flag);

// "数据库备份与恢复".
class TFormDataBackup : public QDialog {
  Q_OBJECT
 public:
  TFormDataBackup(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void backUp();   // "备份"
  void restore();  // "恢复" (embedded database only)

  // Where the backup goes / which backup to restore; default: the shared file dialogs.
  std::function<QString()> askBackupFile;
  std::function<QString()> askRestoreFile;
  // What ends the program after a restore; default: the application quits.
  std::function<void()> endProgram;

  QPushButton* btn_OK;
  QPushButton* btn_restore;
  QPushButton* btn_CANCEL;
  QLabel* lbl_status;

 private:
  void progress(const QString& text);
  Session& session_;
  Prompt& prompt_;
};

// "数据库升级".
class TFormUPGRADE : public QDialog {
  Q_OBJECT
 public:
  TFormUPGRADE(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void upgrade();  // "升级"

  QPlainTextEdit* mmo1;
  QPushButton* btn_UPGRADE;
  QPushButton* btn_CLOSE;

 private:
  Session& session_;
  Prompt& prompt_;
};

// "查询分析器".
class TFormCXFXQ : public QWidget {
  Q_OBJECT
 public:
  TFormCXFXQ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormCXFXQ() override;
  void open();        // "打开(&O)"
  void execute();     // "执行(&E)"
  void exportExcel(); // "导出Excel(&S)"
  QueryAnalyser& logic() { return logic_; }

  QPlainTextEdit* Memo1;
  QPushButton* btn_exec;
  QPushButton* btn_open;
  QPushButton* btn_excel;
  DataGrid* DBGridEh1;
  QLabel* lbl_note;

 private:
  Prompt& prompt_;
  QueryAnalyser logic_;
};

// "关于".
class TFormABOUT : public QDialog {
  Q_OBJECT
 public:
  TFormABOUT(Session& session, QWidget* parent = nullptr);
  QLabel* lbl_database;
  QPushButton* btn_OK;
};

}  // namespace kelvo
