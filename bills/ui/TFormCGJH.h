#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "采购进货": the purchase receipt window, with its two label buttons.
class TFormCGJH : public TFormBill {
  Q_OBJECT
 public:
  TFormCGJH(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void printLineLabels();  // "打印条码"
  void printAllLabels();   // "打印全部"

  QPushButton* btn_barcode;
  QPushButton* btn_PringAll;
};

}  // namespace kelvo
