/*
 * Self-use management: the shared TFormBill window run over the selfUse() declaration.
 */
#include "bills/ui/TFormZYGL.h"

#include "bills/SelfUseScrap.h"

namespace kelvo {

TFormZYGL::TFormZYGL(Session& session, Prompt& prompt, QWidget* parent) : TFormBill(selfUse(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormZYGL"));
}

}  // namespace kelvo
