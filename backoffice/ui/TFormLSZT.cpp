/*
 * A chain-status window for the head office. refresh reads one status per shop through readStatus
 * and turns each into a grid row of display words. It highlights the rows that need handling and
 * shows the full status text of the current row below the grid. newChainStatusWindow refuses on a
 * database that does not show shops; otherwise it returns the window with its first refresh
 * queued.
 */
#include "backoffice/ui/TFormLSZT.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Busy.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/PicButton.h"
#include "masterdata/ChainShops.h"

namespace kelvo {
namespace {

// A negative size means unknown. Below 1 MiB the size rounds up to whole KB, so 1 byte gives 1 KB,
// 1500 bytes give 2 KB and 0 gives 0 KB. Below 1 GiB it shows MB with one decimal, so 1572864
// bytes give 1.5 MB. Above that it shows GB with two decimals.
QString bytes(qint64 n) {
  if (n < 0) return QStringLiteral("?");
  if (n < 1024 * 1024) return QStringLiteral("%1 KB").arg((n + 1023) / 1024);
  if (n < 1024LL * 1024 * 1024) return QStringLiteral("%1 MB").arg(double(n) / (1024 * 1024), 0, 'f', 1);
  return QStringLiteral("%1 GB").arg(double(n) / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

// Only the three named states and an empty one get their own words. Any other non-empty status
// reads as "正常".
QString walWord(const QString& status) {
  if (status == u"lost") return QStringLiteral("已丢失，需重新同步");
  if (status == u"unreserved") return QStringLiteral("超过上限");
  if (status == u"missing") return QStringLiteral("没有复制槽，需重新同步");
  if (status.isEmpty()) return QStringLiteral("?");
  return QStringLiteral("正常");
}

// A shop whose only trouble is being out of reach is marked as catching up by itself, not as
// needing handling.
QString howNow(const chain::ShopStatus& s) {
  if (!chain::needsCare(s)) return QStringLiteral("正常");
  return chain::onlyOutOfReach(s) ? QStringLiteral("断线，恢复后自动补传") : QStringLiteral("需要处理");
}

// The column keys must match those given to grid->setColumns. An invalid last-message time becomes
// a null cell, and a negative lag in seconds becomes "?".
RowSet rowsOf(const QList<chain::ShopStatus>& shops) {
  RowSet rows({"shop", "up", "lastmsg", "lag", "lagsec", "wal", "walstatus", "down", "downwal", "downstatus", "hownow"},
              {});
  for (const chain::ShopStatus& s : shops) {
    const QString up = !s.upEnabled ? QStringLiteral("已停止")
                       : s.connected ? QStringLiteral("已连接")
                                     : QStringLiteral("未连接");
    // When a reach error is present, the down direction shows "?" whatever downEnabled says.
    const QString down = !s.unreachable.isEmpty() ? QStringLiteral("?")
                         : s.downEnabled          ? QStringLiteral("正常")
                                                  : QStringLiteral("已停止");
    rows.append({s.code, up,
                 s.lastMessage.isValid() ? QVariant(s.lastMessage) : QVariant(),
                 bytes(s.lagBytes),
                 s.lagSeconds < 0 ? QStringLiteral("?") : QString::number(s.lagSeconds, 'f', 1),
                 bytes(s.walHeld), walWord(s.walStatus), down, bytes(s.downWalHeld), walWord(s.downWalStatus),
                 howNow(s)});
  }
  return rows;
}

}  // namespace

TFormLSZT::TFormLSZT(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormLSZT"));
  setWindowTitle(QStringLiteral("连锁状态"));
  // Every refresh reads through readStatus. By default it asks chain::status on the session's
  // database.
  readStatus = [this] { return chain::status(session_.db()); };

  btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", "refresh.png");
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", "quit.png");
  connect(btn_refresh, &QPushButton::clicked, this, &TFormLSZT::refresh);
  // Inside an MDI area the sub-window is closed, so that its frame goes too.
  connect(btn_close, &QPushButton::clicked, this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
  });

  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  grid = new DataGrid(this);
  grid->setObjectName(QStringLiteral("DBGridEh1"));
  // The up direction (the shop's WAL for the head office), then the down one (the head
  // office's WAL for the shop's copy of the master data).
  grid->setColumns({{"shop", chain::kShopCaption, F::Text, Foot::Count, 60},
                    {"up", QStringLiteral("上传"), F::Text, Foot::None, 60},
                    {"lastmsg", QStringLiteral("最后消息"), F::DateTime, Foot::None, 140},
                    {"lag", QStringLiteral("未收到"), F::Text, Foot::None, 70},
                    {"lagsec", QStringLiteral("延迟(秒)"), F::Text, Foot::None, 60},
                    {"wal", QStringLiteral("门店保留WAL"), F::Text, Foot::None, 90},
                    {"walstatus", QStringLiteral("WAL状态"), F::Text, Foot::None, 120},
                    {"down", QStringLiteral("下发"), F::Text, Foot::None, 50},
                    {"downwal", QStringLiteral("总部保留WAL"), F::Text, Foot::None, 90},
                    {"downstatus", QStringLiteral("下发WAL状态"), F::Text, Foot::None, 120},
                    {"hownow", QStringLiteral("状况"), F::Text, Foot::None, 140}});
  // Only "需要处理" rows get the red background. Shops that are only out of reach stay plain.
  grid->setRowBackground(
      [](const RowSet& rows, int row) { return rows.value(row, QStringLiteral("hownow")).toString() == u"需要处理"; },
      QColor(0xff, 0xd6, 0xd6));
  connect(grid, &DataGrid::currentRowChanged, this, &TFormLSZT::showDetail);

  auto* detailLabel = new QLabel(QStringLiteral("详细情况(&D)："), this);
  edt_detail = new QPlainTextEdit(this);
  edt_detail->setObjectName(QStringLiteral("edt_detail"));
  edt_detail->setReadOnly(true);
  edt_detail->setMaximumHeight(170);
  detailLabel->setBuddy(edt_detail);
  auto* hint = new QLabel(
      QStringLiteral("门店断线时照常营业，恢复后自动补传，无需处理。标为“需要处理”的门店：先看详细情况里的原因；"
                     "WAL 已丢失或没有复制槽时，由管理员在总部运行 kelvo-admin chain resync 门店编号；"
                     "下发WAL 已丢失时运行 kelvo-admin chain resync 门店编号 --down（重新下发商品资料，门店自己的数据不动）。"),
      this);
  hint->setWordWrap(true);

  auto* bar = new QHBoxLayout;
  bar->addWidget(btn_refresh);
  bar->addStretch();
  bar->addWidget(btn_close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(grid, 1);
  layout->addWidget(detailLabel);
  layout->addWidget(edt_detail);
  layout->addWidget(hint);
}

// On a DbError the grid is emptied, the error goes into the detail box, and a message explains
// what the status needs. A successful read selects the first row and fills the detail for it.
void TFormLSZT::refresh() {
  ui::BusyCursor busy;
  try {
    shops_ = readStatus();
  } catch (const DbError& e) {
    shops_.clear();
    grid->setData(rowsOf(shops_));
    edt_detail->setPlainText(e.text());
    prompt_.inform(QStringLiteral("读不到连锁状态：%1\n连锁状态要用数据库的超级用户读取；也可在总部服务器上运行 "
                                  "kelvo-admin chain status。")
                       .arg(e.text()));
    return;
  }
  grid->setData(rowsOf(shops_));
  if (!shops_.isEmpty()) grid->setCurrentRow(0);
  showDetail();
}

// The range check covers both -1, when there is no current row, and any row beyond shops_.
void TFormLSZT::showDetail() {
  const int row = grid->currentRow();
  edt_detail->setPlainText(row >= 0 && row < shops_.size() ? chain::statusText(shops_[row]) : QString());
}

QWidget* newChainStatusWindow(Session& session, Prompt& prompt) {
  if (!chain::showsShops(session.db())) {
    prompt.inform(QStringLiteral("连锁状态只在连锁总部使用：本数据库不是总部"));
    return nullptr;
  }
  auto* w = new TFormLSZT(session, prompt);
  // The first refresh is queued, so it runs from the event loop after the caller has received and
  // placed the window. A null return means the window was refused.
  QMetaObject::invokeMethod(w, &TFormLSZT::refresh, Qt::QueuedConnection);
  return w;
}

}  // namespace kelvo
