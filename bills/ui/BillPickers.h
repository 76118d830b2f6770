#pragma once
// Entry points of the bill line dialog and the bill browser; result types and the kind codes:
// masterdata/Pickers.h.
#include <optional>

#include "masterdata/Pickers.h"

class QWidget;

namespace kelvo {

class Session;
class Prompt;

// TFormAddGoods "增加商品": quantity/price/amount with the kind's quantity rule; nullopt on cancel.
std::optional<GoodsLine> editGoodsLine(QWidget* parent, Session& s, Prompt& p,
                                       const QString& billKind, const GoodsLineInput& in,
                                       bool frontDesk = false);
// TFormViewJHD "单据浏览": one bill of the kind; nullopt on cancel.
std::optional<PickedBill> browseBills(QWidget* parent, Session& s, Prompt& p,
                                      const QString& billKind, bool frontDesk = false);

}  // namespace kelvo
