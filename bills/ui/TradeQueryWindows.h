#pragma once
#include "foundation/ui/QueryWindow.h"

class QCheckBox;
class QDialog;
class QComboBox;
class QLineEdit;

namespace kelvo {

// "进货汇总", "采购进出库流水", "批发汇总", "批发进出库流水": the shared query window over
// the statements of bills/TradeQueries.h.
QueryWindow* newPurchaseSummaryWindow(Session& session, Prompt& prompt);  // TFormJHHZ
QueryWindow* newPurchaseStreamWindow(Session& session, Prompt& prompt);   // TFormCGJCKLS
QueryWindow* newWholesaleSummaryWindow(Session& session, Prompt& prompt); // TFormPFHZ
QueryWindow* newWholesaleStreamWindow(Session& session, Prompt& prompt);  // TFormPFJCKLS

// "商品进出记录": the movement rows of one goods by code or barcode; at a chain's head office
// by shop too.
class TFormSPJCJL : public QueryWindow {
  Q_OBJECT
public:
  TFormSPJCJL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void setGoods(const QString& bm);  // the content box, key "编码"
  // The stock report's copy: a window of its own, shown modally over `parent`, content
  // filled in; `shown` (tests) replaces the modal loop.
  static void runModal(Session& session, Prompt& prompt, const QString& bm, QWidget* parent,
                       const std::function<void(QDialog&)>& shown = {});
  QComboBox* cbb_key;
  QLineEdit* edt_content;
  QCheckBox* chk_sale;
  QComboBox* cbb_shop = nullptr;  // at a chain's head office

protected:
  QHash<QString, QVariant> values() const override;
};

// "商品调拨查询": lines of posted transfers, by source and destination warehouse.
class TFormSPDBCX : public QueryWindow {
  Q_OBJECT
public:
  TFormSPDBCX(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QComboBox* cbb_OUTckid;
  QComboBox* cbb_INckid;
  QComboBox* cbb_shop = nullptr;  // at a chain's head office

protected:
  QHash<QString, QVariant> values() const override;
};

}  // namespace kelvo
