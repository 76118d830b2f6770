/*
 * Each picker builds its selection dialog on the stack and runs it modally. It returns the
 * dialog's chosen() only when the dialog was accepted; cancelling or closing gives nullopt. An
 * accepted dialog can still yield nullopt if chosen() has nothing, although the dialogs shown here
 * accept only when a choice exists.
 */
#include "masterdata/ui/Pickers.h"

#include "masterdata/ui/TFormCKZL.h"
#include "masterdata/ui/TFormLBZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormVendor.h"

namespace kelvo {

std::optional<PickedCode> pickCategory(QWidget* parent, Session& s, Prompt& p) {
  TFormSelectLB dlg(s, p, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

std::optional<PickedCode> pickWarehouse(QWidget* parent, Session& s, Prompt& p) {
  TFormSelectCK dlg(s, p, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

std::optional<PickedCode> pickPartner(QWidget* parent, Session& s, Prompt& p,
                                      const QString& billKind, const QString& caption) {
  TFormSelectVid dlg(s, p, billKind, parent);
  // An empty caption leaves the title that the dialog set for itself.
  if (!caption.isEmpty()) dlg.setWindowTitle(caption);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

std::optional<PickedGoods> pickGoods(QWidget* parent, Session& s, Prompt& p,
                                     const QString& billKind, bool frontDesk) {
  TFormSelectSP dlg(s, p, billKind, frontDesk, parent);
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

}  // namespace kelvo
