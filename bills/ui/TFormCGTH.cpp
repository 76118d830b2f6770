/*
 * The purchase return window is the shared bill window on purchaseReturn(), with only its object
 * name set.
 */
#include "bills/ui/TFormCGTH.h"

#include "bills/PurchaseReturn.h"

namespace kelvo {

TFormCGTH::TFormCGTH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(purchaseReturn(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormCGTH"));
}

}  // namespace kelvo
