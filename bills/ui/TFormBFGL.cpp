/*
 * Builds the scrap bill window by giving the shared bill window the declaration from scrap().
 */
#include "bills/ui/TFormBFGL.h"

#include "bills/SelfUseScrap.h"

namespace kelvo {

TFormBFGL::TFormBFGL(Session& session, Prompt& prompt, QWidget* parent) : TFormBill(scrap(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormBFGL"));
}

}  // namespace kelvo
