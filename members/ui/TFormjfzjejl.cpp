/*
 * A dialog that embeds a QueryWindow over conversionLog(), listing point-to-money conversions with
 * sum footers on points converted and amount. After building the window, it looks its buttons up
 * by object name: refresh is relabelled 查找 and renamed btn_find, and close is rewired to reject
 * the dialog. Each change is applied only if the named button exists.
 */
#include "members/ui/TFormjfzjejl.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "members/ConversionLog.h"

namespace kelvo {
namespace {

using F = GridColumn::Format;
using S = GridColumn::Footer;

// Reads the field name as Latin-1 and the title as UTF-8, so the Chinese titles below decode
// correctly. No width is passed here.
GridColumn col(const char* field, const char* title, F format = F::Auto, S footer = S::None) {
  return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), format, footer};
}

}  // namespace

TFormjfzjejl::TFormjfzjejl(Session& session, Prompt& prompt, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormjfzjejl"));
  setWindowTitle(QStringLiteral("积分转金额记录查询"));
  // The definition gives the list name jfzjejlList, reuses the dialog title, lists the columns,
  // and ends with an empty string.
  list_ = new QueryWindow(session, prompt, conversionLog(),
                          {QStringLiteral("jfzjejlList"), windowTitle(),
                           {col("bh", "编号"), col("vipid", "卡号"), col("vipname", "姓名"),
                            col("yuanjf", "转换前积分", F::Quantity), col("zhjf", "转换积分", F::Quantity, S::Sum),
                            col("zhje", "转换金额", F::Money, S::Sum), col("yhktypeid", "类别"), col("tel", "固话"),
                            col("mobile", "手机"), col("zhdate", "日期", F::Date), col("zhtime", "时间", F::DateTime),
                            col("userid", "操作人")},
                           QString()},
                          this);
  if (auto* find = list_->findChild<QPushButton*>(QStringLiteral("btn_refresh"))) {
    find->setText(QStringLiteral("查找"));
    find->setObjectName(QStringLiteral("btn_find"));
  }
  if (auto* close = list_->findChild<QPushButton*>(QStringLiteral("btn_close"))) {
    // disconnect() with no arguments drops every connection from the button's signals, including
    // any QueryWindow made, so a click now only rejects this dialog.
    close->disconnect();
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
  }
  auto* l = new QVBoxLayout(this);
  // Zero margins let the embedded window fill the whole dialog.
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(list_);
  resize(980, 560);
}

}  // namespace kelvo
