#pragma once
// What the files of SaleLogic share (SaleLogic.cpp: statements, lines and the connection;
// SaleLogicEntry.cpp: entry and pricing; SaleLogicHeld.cpp: held sales and returns;
// SaleLogicCheckout.cpp: payment and checkout). Not for other callers.
#include <QSet>
#include <QString>
#include <QVariant>

#include "foundation/Money.h"
#include "frontdesk/SaleLogic.h"

namespace kelvo {

namespace salelogic {

inline const Money kOne = Money::fromUnits(Money::kScale);

// Only a sale still being rung up or held may change: a paid one is the shop's record.
inline const char* kUnpaidLines =
    " AND EXISTS (SELECT 1 FROM SaleMaster_temp m WHERE m.dh = SaleDetail_temp.dh AND COALESCE(m.js, 0) IN (0, 2))";

// The sales on the screens of this program, which are not left over from a crash.
QSet<QString>& onScreens();

}  // namespace salelogic

struct SaleLogic::Goods {
  QString bm;
  QVariant cbj;  // null when no stock row
  Money jj, sj, hyj;
  bool tj = false;
  bool bundle = false;
};

}  // namespace kelvo
