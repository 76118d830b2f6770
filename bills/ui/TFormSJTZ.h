#pragma once
#include "bills/ui/TFormBill.h"

class QDateEdit;
class QLabel;

namespace kelvo {

// "售价调整": lines entered in "编辑售价调整"; posting writes the new prices into the goods.
class TFormSJTZ : public TFormBill {
  Q_OBJECT
 public:
  TFormSJTZ(Session& session, Prompt& prompt, QWidget* parent = nullptr);

 protected:
  TFormSJTZ(const BillType& type, Session& session, Prompt& prompt, QWidget* parent);
  std::optional<GoodsLine> lineDialog(const GoodsLineInput& in) override;
};

// "促销调价": the same lines with a first and last day; "终止" stops a running promotion.
class TFormCXTJ : public TFormSJTZ {
  Q_OBJECT
 public:
  TFormCXTJ(Session& session, Prompt& prompt, QWidget* parent = nullptr);

  void addBill() override;
  void deleteBill() override;
  void browse() override;
  void post() override;
  void stop();  // "终止"

  QPushButton* btn_stop;
  QDateEdit* dtp_begin;
  QDateEdit* dtp_end;
  QLabel* lbl_stop;

 private:
  void showPromotion();
  void dayChanged(const char* column, const QDate& day);
};

}  // namespace kelvo
