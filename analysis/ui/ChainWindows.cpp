/*
 * Opens the chain's shop summary. It first checks that shops are shown for this database. It then
 * builds a plain QueryWindow over chainSummary() with four columns: shop, number of sales, sales
 * amount and stock value, with totals in the footers.
 */
#include "analysis/ui/ChainWindows.h"

#include "analysis/ChainSummary.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "masterdata/ChainShops.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {

QueryWindow* newChainSummaryWindow(Session& session, Prompt& prompt) {
  // Outside a head office, the reason is told and nullptr is returned. The caller gets no window.
  if (!windowsShowShops(session.db(), prompt)) {
    prompt.inform(QStringLiteral("门店汇总只在连锁总部使用：本数据库不是总部"));
    return nullptr;
  }
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  // The shop column takes its field and caption from chain::kShopValue and chain::kShopCaption,
  // and its footer counts the shops. The last number in each column is its width.
  auto* w = new QueryWindow(session, prompt, chainSummary(),
                         {QStringLiteral("TFormMDHZ"),
                          QStringLiteral("门店汇总"),
                          {{chain::kShopValue, chain::kShopCaption, F::Text, Foot::Count, 90},
                           {QStringLiteral("ds"), QStringLiteral("销售笔数"), F::Integer, Foot::Sum, 90},
                           {QStringLiteral("shishou"), QStringLiteral("销售金额"), F::Money, Foot::Sum, 120},
                           {QStringLiteral("kcje"), QStringLiteral("库存金额"), F::Money, Foot::Sum, 120}},
                          QString()});
  // Today's figures are what the window is opened for: shown at once.
  QMetaObject::invokeMethod(w, &QueryWindow::refresh, Qt::QueuedConnection);
  // The refresh is queued, so it runs from the event loop after this function has returned the
  // window to its caller, not during construction.
  return w;
}

}  // namespace kelvo
