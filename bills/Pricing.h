#pragma once
// Retail price bills and promotions: both number into one line table (sjtzdetail) and share
// the line dialog "编辑售价调整". A posted price bill writes its new prices into the goods at
// once; a posted promotion only records its days, and applyDuePromotions switches its goods'
// prices on from its first day and back after its last (or when it is stopped).
#include <QDate>
#include <QString>
#include <optional>

#include "bills/BillType.h"
#include "foundation/Money.h"
#include "foundation/Query.h"

namespace kelvo {

class BillLogic;
class Db;
class Prompt;
class Session;

// "售价调整": new retail, member and wholesale prices.
const BillType& priceAdjustment();
// "促销调价": promotional prices for a period.
const BillType& promotion();

// What the line dialog shows and returns: the goods, its prices as the line keeps them and
// the three new prices.
struct PriceLineInput {
  QString bm, tm, pm, dw, guige;
  Money jj, sj, hyj, pfj;
  Money newsj, newhyj, newpfj;
  bool existing = false;  // a line of the bill being changed
};

// Enter in the entry box: the dialog's input for the goods, its new prices starting at the
// current ones (a price left alone stays as it is); nothing when refused or unknown.
std::optional<PriceLineInput> preparePriceLine(BillLogic& bill, const QString& entry);
// "修改": the dialog's input for line `row`.
std::optional<PriceLineInput> preparePriceLineEdit(BillLogic& bill, int row);
// The dialog's input for what the bill prepared (a new line, or the line being changed).
PriceLineInput priceLineInput(const BillLogic& bill, const GoodsLineInput& in);
// The dialog's OK: the new prices handed to the bill, and the line for its statement.
GoodsLine priceLine(BillLogic& bill, const PriceLineInput& line);
// The dialog's OK for the input last prepared. A retail price of 0 or any negative price is
// refused with its text.
bool savePriceLine(BillLogic& bill, const PriceLineInput& line);

inline const QString kZeroRetailPrice = QStringLiteral("新售价必须大于0");
inline const QString kNegativePrice = QStringLiteral("价格不能小于0");

// Promotion bills: a new bill runs from today to today until its pickers change the days.
bool newPromotion(BillLogic& bill, Session& session);
// The promotion's days as the header holds them (invalid when not set).
std::pair<QDate, QDate> promotionDays(Db& db, const QString& dh);
// "生效", then the due switches at once.
bool postPromotion(BillLogic& bill, Session& session);
// "终止": running 1 becomes 3 (claimed by the update itself), then its prices return.
bool stopPromotion(BillLogic& bill, Session& session, Prompt& prompt);
// The stored state (1 running, 2 ended, 3 stopped; 0 when not posted or unknown).
int promotionState(Db& db, const QString& dh);
// "正在运行", "程序终止", "手动终止"; empty for any other state.
QString promotionStateText(int running);

struct PromotionSwitches {
  int started = 0;
  int ended = 0;
  // On a database server: this machine's date was more than a day away from the server's,
  // so nothing was switched (and the log says so).
  bool clockRefused = false;
  QDate serverDate;
};
// What the back office shows once when its date is that far from the server's.
inline const QString kPromotionClockWarning =
    QStringLiteral("本机日期与服务器日期相差超过一天，促销调价不会切换价格。请校正本机日期。");
// The promotion duty: promotions whose first day has come get their prices (the goods'
// prices at that moment are kept on the lines); promotions past their last day, or stopped,
// give the prices back where the goods still carry theirs, and an ended one gets running 2.
// Each switch is claimed by a conditional update in its own transaction, so several machines
// may run this at once and each switch happens once. `today` is the machine's date: on the
// embedded database the day of the switches; on a database server the server's date is,
// and nothing switches when `today` is more than a day away from it.
PromotionSwitches applyDuePromotions(Db& db, const QDate& today);
// The same for a program's periodic or start-up call: failures are logged, never thrown.
PromotionSwitches applyDuePromotionsQuietly(Db& db, const QDate& today);

// "售价调整记录": lines of posted price bills created in the period.
QueryDefinition priceRecordQuery();
// "促销调价查询": lines of posted promotions whose days meet the period.
QueryDefinition promotionQuery();

}  // namespace kelvo
