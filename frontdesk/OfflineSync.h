#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kelvo {

class Db;

// Download of master data into the till's local database, and upload of the sales paid
// offline into the main database.
namespace offline {

// Step texts of the download, in order.
const QStringList& downloadSteps();
inline const QString kDownloadReady = QStringLiteral("准备开始下载");
inline const QString kDownloadDone = QStringLiteral("下载完毕!");
inline const QString kDownloadSucceeded = QStringLiteral("下载成功!!!，最后更新时间是：");
inline const QString kDownloadFailed = QStringLiteral("下载失败...，最后更新时间是：");

struct DownloadProgress {
  std::function<void(int step, const QString& text)> stepStarted;  // step 0..10
  std::function<void(int step)> stepDone;
  std::function<void()> rowCopied;  // let the window breathe; called every few hundred rows
};

// Replaces the eleven tables locally in one local transaction and records the time in lut
// (LoginDate with the time of day). Throws DbError; the local tables are then unchanged.
void download(Db& main, Db& local, const QDateTime& stamp, const DownloadProgress& progress = {});
std::optional<QDateTime> lastUpdate(Db& local);

inline const QString kUploadReady = QStringLiteral("准备上传数...");
inline const QString kNothingToUpload = QStringLiteral("所有数据上传完毕");
inline const QString kUploading = QStringLiteral("数据上传中...");
inline const QString kUploadSucceeded = QStringLiteral("数据上传成功");
inline const QString kUploadFailed = QStringLiteral("数据上传失败");

struct UploadResult {
  int sent = 0;         // sales written into the main database
  int alreadyThere = 0; // sales the main database already held (sent before): only marked
  QStringList refused;  // numbers the main database holds with other content: kept, not marked
  int auditSent = 0;    // journal records the main database did not hold yet
  int shiftsSent = 0;   // shifts written or closed in the main database
};

// The till's identity: made once in its local database, registered in the main database
// with the machine number, which no other till may then use (the number is part of every
// sale number, and an upload takes a number it finds as sent before).
QString localTillId(Db& local);
inline const QString kMachineTaken = QStringLiteral("机号%1已被另一台收银机使用，请在本机设置中更换机号");
// False with the reason when another till holds the machine number. Throws DbError.
bool registerTill(Db& main, Db& local, const QString& machineNo, QString* reason = nullptr);
inline const QString kSaleConflict = QStringLiteral("数据上传失败：总部已有单号相同而内容不同的销售单：");

// Points at which tests make the upload fail.
enum class UploadPoint { AfterHeader, BeforeMainCommit, AfterMainCommit };

// UploadOfflineSales: every paid offline sale with its lines and payments, exactly once. The main
// database refuses a sale number it already holds; such a sale counts as sent before and
// is only marked locally, so an upload stopped after the main commit and run again neither
// loses a sale nor sends it twice. Stock leaves the main database's warehouses for the
// sales written. The till's journal follows, each record once. Reports only through the
// status text.
// The till's shifts with their counts and events, each row once; a shift sent while open
// has its closing sent later. Returns the shifts written or closed. Throws DbError.
int uploadShifts(Db& main, Db& local);

UploadResult uploadOfflineSales(Db& main, Db& local, const std::function<void(const QString&)>& status,
                                const std::function<void()>& rowCopied = {},
                                const std::function<void(UploadPoint)>& fault = {});

}  // namespace offline
}  // namespace kelvo
