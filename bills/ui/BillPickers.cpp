/*
 * Two thin wrappers run a stack-allocated modal dialog, one for editing a goods line and one for
 * browsing bills, and turn its outcome into an optional. Any result other than Accepted, such as
 * closing the window, gives nullopt.
 */
#include "bills/ui/BillPickers.h"

#include "bills/ui/TFormAddGoods.h"
#include "bills/ui/TFormViewJHD.h"

namespace kelvo {

std::optional<GoodsLine> editGoodsLine(QWidget* parent, Session& s, Prompt& p,
                                       const QString& billKind, const GoodsLineInput& in,
                                       bool frontDesk) {
  TFormAddGoods dlg(s, p, billKind, in, frontDesk, parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.line();
}

std::optional<PickedBill> browseBills(QWidget* parent, Session& s, Prompt& p,
                                      const QString& billKind, bool frontDesk) {
  TFormViewJHD dlg(s, p, billKind, frontDesk, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

}  // namespace kelvo
