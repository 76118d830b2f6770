#pragma once
// "操作日志" and "操作汇总" (the overrides of each cashier).
#include "foundation/ui/QueryWindow.h"

class QPushButton;

namespace kelvo {

class TFormCZRZ : public QueryWindow {
  Q_OBJECT
public:
  TFormCZRZ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  // "校验": walks every machine's chain and tells the outcome.
  void verifyJournal();
  // The records about one bill or goods, of every date.
  void showObject(const QString& object);

private:
  Session& session_;
  Prompt& prompt_;
  QPushButton* btn_verify = nullptr;
};

class TFormCZRZHZ : public QueryWindow {
  Q_OBJECT
public:
  TFormCZRZHZ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
