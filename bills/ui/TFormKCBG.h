#pragma once
#include "bills/ui/TFormBill.h"

namespace kelvo {

// "库存变更": the stock change window; tells what it is for when first shown.
class TFormKCBG : public TFormBill {
  Q_OBJECT
 public:
  TFormKCBG(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void locate();  // "数据定位"
  QPushButton* btn_dw;

  static inline const QString kNotice =
      QStringLiteral("此功能是用于更正商品的库存数量的\n单据生成后请于当天生效，否则盘点结果可能不准确");

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool noticeShown_ = false;
};

}  // namespace kelvo
