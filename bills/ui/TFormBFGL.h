#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "报废管理": the shared bill window on its declaration.
class TFormBFGL : public TFormBill {
  Q_OBJECT
 public:
  TFormBFGL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
