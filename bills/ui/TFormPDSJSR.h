#pragma once
#include "bills/Stocktake.h"
#include "bills/ui/TFormBill.h"

class QLabel;

namespace kelvo {

// "盘点数据输入": counts for an open registration, chosen when the bill is made. At the till
// (atTill) it has no import from a handheld terminal and its dialogs are the till's.
class TFormPDSJSR : public TFormBill {
  Q_OBJECT
 public:
  TFormPDSJSR(Session& session, Prompt& prompt, bool atTill = false, QWidget* parent = nullptr);

  void addBill() override;  // "新增单": the registration first
  void locate();            // "数据定位"
  void importFile();        // "盘点机导入"
  // The import of a chosen file (the part after the file dialog).
  bool importBytes(const QByteArray& bytes);

  QPushButton* btn_dw;
  QPushButton* btn_pdj = nullptr;
  QLineEdit* edt_pddjdh = nullptr;
  QLabel* lbl_tot;
  QLabel* lbl_n;
  QLabel* lbl_num;

 protected:
  void showState() override;
  std::optional<GoodsLine> lineDialog(const GoodsLineInput& in) override;

 private:
  bool atTill_;
};

}  // namespace kelvo
