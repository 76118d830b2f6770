#pragma once
// What member cards were used for: the three card reports (the conversion log:
// members/ui/TFormjfzjejl.h).
#include <QDialog>

#include "foundation/ui/QueryWindow.h"

namespace kelvo {

// "优惠卡消费明细查询", "优惠卡消费汇总", "优惠卡消费排行": closed sales only.
class CardReportWindow : public QueryWindow {
  Q_OBJECT
public:
  enum class Kind { Detail, Summary, Ranking };
  CardReportWindow(Session& session, Prompt& prompt, Kind kind, QWidget* parent = nullptr);
  // "打印", with the chosen condition and value for the template's memo_type / memo_id.
  void printWithCondition();

private:
  Session& session_;
  Prompt& prompt_;
  QString reportName_;
};

class TFormYHKXFLSCX : public CardReportWindow {
  Q_OBJECT
public:
  TFormYHKXFLSCX(Session& s, Prompt& p, QWidget* parent = nullptr) : CardReportWindow(s, p, Kind::Detail, parent) {}
};
class TFormYHKXFHZ : public CardReportWindow {
  Q_OBJECT
public:
  TFormYHKXFHZ(Session& s, Prompt& p, QWidget* parent = nullptr) : CardReportWindow(s, p, Kind::Summary, parent) {}
};
class TFormYHKXFPH : public CardReportWindow {
  Q_OBJECT
public:
  TFormYHKXFPH(Session& s, Prompt& p, QWidget* parent = nullptr) : CardReportWindow(s, p, Kind::Ranking, parent) {}
};

}  // namespace kelvo
