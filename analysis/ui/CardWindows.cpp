/*
 * One window class serves the three member-card reports. Kind picks both the query definition and
 * the spec (object name, title, columns, report template name), so each subclass only fixes the
 * Kind. After the base QueryWindow is built, the constructor keeps the card value box usable. For
 * the detail and summary reports it also rewires the print button, so the chosen condition and
 * value reach the template.
 */
#include "analysis/ui/CardWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/CardRecords.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Printing.h"

namespace kelvo {
namespace {

using F = GridColumn::Format;
using S = GridColumn::Footer;

// Field names are ASCII, so they are read as Latin-1; the titles are Chinese literals, so they are
// read as UTF-8.
GridColumn col(const char* field, const char* title, F format = F::Auto, S footer = S::None) {
  return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), format, footer};
}

QueryDefinition definition(CardReportWindow::Kind kind) {
  switch (kind) {
    case CardReportWindow::Kind::Detail: return cardSpendingDetail();
    case CardReportWindow::Kind::Summary: return cardSpendingSummary();
    case CardReportWindow::Kind::Ranking: return cardSpendingRanking();
  }
  // Reached only for a value outside the enum. It yields an empty definition.
  return {};
}

QueryWindowSpec spec(CardReportWindow::Kind kind) {
  switch (kind) {
    case CardReportWindow::Kind::Detail:
      return {QStringLiteral("TFormYHKXFLSCX"), QStringLiteral("优惠卡消费明细查询"),
              {col("xsdate", "日期", F::Date), col("bm", "编码"), col("tm", "条码"), col("pm", "品名"), col("dw", "单位"),
               col("sl", "数量", F::Quantity, S::Sum), col("sjsj", "售价", F::Money), col("sjxj", "小计", F::Money, S::Sum)},
              QStringLiteral("VIPJELS")};
    case CardReportWindow::Kind::Summary:
      return {QStringLiteral("TFormYHKXFHZ"), QStringLiteral("优惠卡消费汇总"),
              {col("vipid", "优惠卡号"), col("bm", "编码", F::Auto, S::Count), col("tm", "条码"), col("pm", "名称"),
               col("dw", "单位"), col("sl", "数量", F::Quantity, S::Sum), col("sjxj", "小计", F::Money, S::Sum)},
              QStringLiteral("VIPXFHZ")};
    case CardReportWindow::Kind::Ranking:
      return {QStringLiteral("TFormYHKXFPH"), QStringLiteral("优惠卡消费排行"),
              {col("vipid", "优惠卡号"), col("vipname", "姓名"), col("mobile", "手机"),
               col("sjxj", "小计", F::Money, S::Sum)},
              QStringLiteral("VIPXFPH")};
  }
  return {};
}

}  // namespace

CardReportWindow::CardReportWindow(Session& session, Prompt& prompt, Kind kind, QWidget* parent)
    : QueryWindow(session, prompt, definition(kind), spec(kind), parent),
      session_(session),
      prompt_(prompt),
      reportName_(spec(kind).reportName) {
  // The summary's footer counts rows by the bm field.
  if (kind == Kind::Summary) grid()->setCountField(QStringLiteral("bm"));
  if (QComboBox* box = conditionBox()) {
    // A card condition is always applied: its value box never greys out.
    auto enable = [this] {
      operatorBox()->setEnabled(false);
      contentBox()->setEnabled(true);
    };
    enable();
    connect(box, &QComboBox::currentIndexChanged, this, enable);
  }
  if (kind != Kind::Ranking)
    if (auto* print = findChild<QPushButton*>(QStringLiteral("btn_print"))) {
      // disconnect() with no arguments drops every connection from the button, including the base
      // class's own print handler. Only printWithCondition then runs on a click. The ranking
      // report keeps the base print.
      print->disconnect();
      connect(print, &QPushButton::clicked, this, &CardReportWindow::printWithCondition);
    }
}

// Prints the grid's rows with the kind's template name, passing the condition caption and the
// typed value as memo_type and memo_id. A DbError is shown through the prompt instead of leaving
// the method.
void CardReportWindow::printWithCondition() {
  try {
    PrintReport(this, session_.db(), prompt_, grid()->data(), reportName_,
                {{QStringLiteral("memo_type"), conditionBox()->currentText()},
                 {QStringLiteral("memo_id"), contentBox()->text()}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
