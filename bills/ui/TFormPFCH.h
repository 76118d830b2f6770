#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "批发出货": the wholesale shipment window, the shared bill window on its declaration;
// a double click on a line of an unposted bill edits it.
class TFormPFCH : public TFormBill {
  Q_OBJECT
 public:
  TFormPFCH(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

// "批发退货": the wholesale return window.
class TFormPFTH : public TFormBill {
  Q_OBJECT
 public:
  TFormPFTH(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
