/*
 * Builds the stock change window on the shared bill window, renames add and delete, hides print
 * and adds a locate button. Locate refuses when the lines are closed or empty. On the first show,
 * the user is told kNotice once, deferred until the show has finished.
 */
#include "bills/ui/TFormKCBG.h"

#include <QPushButton>
#include <QTimer>

#include "bills/StockCount.h"
#include "foundation/Prompt.h"
#include "foundation/ui/TFormSJDW.h"

namespace kelvo {

TFormKCBG::TFormKCBG(Session& session, Prompt& prompt, QWidget* parent) : TFormBill(stockChange(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormKCBG"));
  btn_add->setText(QStringLiteral("新增单"));
  btn_del->setText(QStringLiteral("删除单"));
  btn_print->hide();  // no template: print does nothing
  btn_dw = addToolButton(QStringLiteral("数据定位"), "btn_dw", QStringLiteral("DW.png"));
  connect(btn_dw, &QPushButton::clicked, this, [this] { guarded([this] { locate(); }); });
}

void TFormKCBG::locate() {
  if (!logic().lines().isOpen() || logic().lines().isEmpty()) {
    prompt_.inform(QStringLiteral("没有数据,不能定位"));
    return;
  }
  LocateGoods(*grid(), this);
}

void TFormKCBG::showEvent(QShowEvent* event) {
  TFormBill::showEvent(event);
  // The flag keeps later shows, such as after a hide, from repeating the notice.
  if (noticeShown_) return;
  noticeShown_ = true;
  // After the window is on screen, not inside the show.
  QTimer::singleShot(0, this, [this] { prompt_.inform(kNotice); });
}

}  // namespace kelvo
