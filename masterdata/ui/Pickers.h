#pragma once
// Entry points of the shared pickers; result types and the kind codes: masterdata/Pickers.h.
// The bill line dialog and the bill browser: bills/ui/BillPickers.h.
#include <optional>

#include "masterdata/Pickers.h"

class QWidget;

namespace kelvo {

class Session;
class Prompt;

// TFormSelectLB "选择类别": two-level tree of categories that are not stopped.
std::optional<PickedCode> pickCategory(QWidget* parent, Session& s, Prompt& p);
// TFormSelectCK "选择仓库".
std::optional<PickedCode> pickWarehouse(QWidget* parent, Session& s, Prompt& p);
// TFormSelectVid: vendors for "jh"/"th"/"cg", clients for "pfch"/"pfth"/"pf";
// caption defaults to "选择供应商" / "选择客户".
std::optional<PickedCode> pickPartner(QWidget* parent, Session& s, Prompt& p,
                                      const QString& billKind, const QString& caption = {});
// TFormSelectSP "选择商品" (back-office or front-desk variant); nullopt on cancel.
std::optional<PickedGoods> pickGoods(QWidget* parent, Session& s, Prompt& p,
                                     const QString& billKind, bool frontDesk = false);

}  // namespace kelvo
