#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

#include "foundation/RowSet.h"
#include "masterdata/Categories.h"
#include "masterdata/Pickers.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kelvo {

class Session;
class Prompt;

// "编辑类别资料". onOk runs the logic; the dialog closes only when it returns true.
class TFormEditLBZL : public QDialog {
  Q_OBJECT
 public:
  using OkHandler = std::function<bool(const QString& lbid, const QString& lbname, bool stoped)>;
  TFormEditLBZL(OkHandler onOk, QWidget* parent = nullptr);
  ~TFormEditLBZL() override;
  void pressOk();

  QLineEdit* edt_lbid;
  QLineEdit* edt_lbname;
  QCheckBox* chk_stoped;
  QPushButton* btn_ok;
  QPushButton* btn_CANCEL;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OkHandler onOk_;
};

// "类别资料": the two-level category tree.
class TFormLBZL : public QWidget {
  Q_OBJECT
 public:
  TFormLBZL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormLBZL() override;

  void refresh();
  void addMajor();
  void addMinor();
  void edit();
  void exportText();
  int currentRow() const;  // row of list() under the current node, -1 without one
  const RowSet& list() const { return list_; }
  void setCurrentId(const QString& lbid);

 private:
  // Shows the dialog; for a test seam nothing else.
  bool runDialog(TFormEditLBZL& dlg);
  Session& session_;
  Prompt& prompt_;
  CategoryLogic logic_;
  RowSet list_;
  QTreeWidget* tv1;
  QLineEdit* dbedtlbid;
  QCheckBox* chk_stoped;
};

// "选择类别": the tree picker of categories that are not stopped.
class TFormSelectLB : public QDialog {
  Q_OBJECT
 public:
  TFormSelectLB(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormSelectLB() override;
  std::optional<PickedCode> chosen() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RowSet list_;
  QTreeWidget* tv1;
  QLineEdit* dbedtlbid;
};

}  // namespace kelvo
