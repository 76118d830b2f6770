#pragma once
// Stocktaking: the registration with its snapshot (TFormPDDJ, TFormSelectPDDJDH), the import
// of a handheld terminal's file into an entry bill (TFormPDSJSR), and the query and review
// of a registration (TFormPDSJCX). The entry bill itself is the bill kind "pdsr"
// (bills/StockCount.h); the database side is foundation/schema/Stocktake.h.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "bills/BillType.h"
#include "foundation/DateRange.h"
#include "foundation/Money.h"
#include "foundation/Report.h"
#include "foundation/RowSet.h"
#include "foundation/schema/Stocktake.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Session;
class Prompt;
class Db;

// An open registration as the picker returns it.
struct PickedRegistration {
  QString dh;
  QString ckid;
  QString ckname;
};

// The picker's rows: the open registrations (dh ckid ckname c_time), oldest first.
RowSet openRegistrations(Db& db);

// "盘点登记".
class StocktakeRegistration {
 public:
  StocktakeRegistration(Session& session, Prompt& prompt);

  // The warehouse chosen in the picker, with a new registration number.
  void chooseWarehouse(const PickedCode& ck);
  const QString& ckid() const { return ckid_; }
  const QString& number() const { return dh_; }
  // Today, the machine number and the time of day; the next free second when taken.
  QString nextNumber() const;

  // "登记": refused without a warehouse or while the warehouse has an open registration
  // (checked again inside the transaction with the warehouse locked); the registration and
  // its snapshot in one transaction. True when registered.
  bool registerStocktake();

  static inline const QString kOpenExists =
      QStringLiteral("已经存在此仓库的盘点登记，请先审核或删除相关盘点登记再继续此操作");

 private:
  bool openRegistrationExists(const QString& ckid);
  Session& session_;
  Prompt& prompt_;
  QString ckid_;
  QString dh_;
};

// A handheld terminal's file: one "code or barcode,quantity" per line, UTF-8 or GBK, CR LF or
// LF; fields trimmed, blank lines skipped.
struct HandheldLine {
  int line = 0;   // 1-based line number in the file
  QString text;   // the line as read
  QString code;
  Money quantity;
};
struct HandheldRefusal {
  int line = 0;
  QString reason;
};
struct HandheldFile {
  QList<HandheldLine> lines;        // well-formed lines, in file order
  QList<HandheldRefusal> refused;   // lines refused by their form
  int records = 0;                  // non-blank lines
};
HandheldFile parseHandheldFile(const QByteArray& bytes);

// "盘点机导入" into an entry bill.
class StocktakeImport {
 public:
  StocktakeImport(Session& session, Prompt& prompt);

  // Before the file dialog: a bill that is unposted (as the database holds it).
  bool mayImport(const BillHeader& bill);
  // Resolves and checks every line first (unknown goods, bundles, bad lines), shows one
  // summary of the refused lines and writes nothing unless the person chooses to import
  // the good ones; then one short transaction: the same goods twice add up, a goods already
  // on the bill gets the quantity added, a new line takes the registration's snapshot cost.
  // `progress` hears (line, lines) while the file is checked. True when something was written.
  bool importFile(const BillHeader& bill, const QByteArray& bytes,
                  const std::function<void(int line, int lines)>& progress = {});

  static inline const QString kNoBill = QStringLiteral("请先新增单据");
  static inline const QString kPosted = QStringLiteral("此单已生效，不能导入");
  static inline const QString kUnreadable = QStringLiteral("载入盘点文件失败，请确认格式是否正确");
  static inline const QString kDone = QStringLiteral("导入成功");
  static inline const QString kFailed = QStringLiteral("导入失败,请重新导入");

 private:
  Session& session_;
  Prompt& prompt_;
};

// "盘点数据查询" and the review.
class StocktakeQuery {
 public:
  enum class Mode { Direct, IgnoreUncounted };

  StocktakeQuery(Session& session, Prompt& prompt);

  // "刷新": registrations created within the days, the reviewed ones too when asked.
  bool refresh(const DateRange& days, bool includeReviewed);
  const RowSet& registrations() const { return registrations_; }

  // "所有", "未盘点", "已盘点" for registration dh: its first rows (all when negative).
  bool openDetails(const QString& dh, CountedRows which, int firstRows);
  PagedRows& details() { return details_; }
  const QString& detailsOf() const { return detailsDh_; }
  void closeDetails();

  // Before the review question: a registration is chosen, still open in the database, and
  // the person accepts the warnings (unposted entry bills, counted goods outside the
  // snapshot). False after the message.
  bool mayReview(const QString& dh);
  // The review in one transaction; the registration is claimed first, so a second window
  // reviewing it too is refused and changes nothing.
  bool review(const QString& dh, Mode mode);
  // "删除": after two questions, the registration, its snapshot and its entry bills.
  bool deleteRegistration(const QString& dh);
  // "打印": every row of the details shown, with the registration as header.
  std::optional<report::ReportData> printData();

  static inline const QString kChooseFirst = QStringLiteral("请先选择盘点登记表");
  static inline const QString kReviewed = QStringLiteral("此单已审核，不能操作");

 private:
  Db& db();
  QString key(const char* expr);
  Session& session_;
  Prompt& prompt_;
  RowSet registrations_;
  PagedRows details_;
  QString detailsDh_;
};

}  // namespace kelvo
