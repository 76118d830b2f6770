#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "自用管理": the shared bill window on its declaration.
class TFormZYGL : public TFormBill {
  Q_OBJECT
 public:
  TFormZYGL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
