#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "调拨管理": the transfer window. At the till (atTill) it has no "复制单据" and its line
// dialog hides the price and amount boxes.
class TFormDBGL : public TFormBill {
  Q_OBJECT
 public:
  TFormDBGL(Session& session, Prompt& prompt, bool atTill = false, QWidget* parent = nullptr);

  void locate();    // "数据定位"
  void copyBill();  // "复制单据": the destination from the warehouse picker

  QPushButton* btn_DW;
  QPushButton* btn_copyDj = nullptr;

 protected:
  std::optional<GoodsLine> lineDialog(const GoodsLineInput& in) override;

 private:
  bool atTill_;
};

}  // namespace kelvo
