#pragma once
#include <QDialog>
#include <functional>

#include "masterdata/GoodsImport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kelvo {

// "导入商品": choose a file, match its columns to the goods fields, look at the first rows,
// check, import; the refused rows are listed and can be saved to fix and import again.
class TFormImportGoods : public QDialog {
  Q_OBJECT
public:
  TFormImportGoods(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  // Reads the file and fills the column choices and the preview; false after the message.
  bool openFile(const QString& path);
  ColumnMap columnMap() const;
  ImportOptions options() const;
  // "检查" and "导入"; the refused rows go to the list either way.
  void checkRows();
  void importRows();
  bool saveRefused(const QString& path);
  const ImportResult& lastResult() const { return result_; }
  bool imported() const { return imported_; }

private:
  void chooseFile();
  void chooseRefusedFile();
  void fillColumns();
  void fillPreview();
  void showRefused();
  ImportResult withProgress(const std::function<ImportResult(const ImportProgress&)>& work);

  Session& session_;
  Prompt& prompt_;
  GoodsImport import_;
  ImportFile file_;
  ImportResult result_;
  bool imported_ = false;
  QLineEdit* edt_file;
  QLabel* lbl_info;
  QCheckBox* chk_header;
  QCheckBox* chk_update;
  QCheckBox* chk_create;
  QTableWidget* grd_map;
  QList<QComboBox*> columns_;
  QList<QCheckBox*> changes_;
  QTableWidget* grd_preview;
  QTableWidget* grd_refused;
  QPushButton* btn_check;
  QPushButton* btn_import;
  QPushButton* btn_save;
};

}  // namespace kelvo
