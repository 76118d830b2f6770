#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "采购退货": the purchase return window, the shared bill window on its declaration.
class TFormCGTH : public TFormBill {
  Q_OBJECT
 public:
  TFormCGTH(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
