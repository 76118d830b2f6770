#pragma once
// "班次查询" (each shift's Z report reprinted or exported) and "收银员长短款汇总".
#include "foundation/ui/QueryWindow.h"

class QPushButton;

namespace kelvo {

class TFormBCCX : public QueryWindow {
  Q_OBJECT
 public:
  TFormBCCX(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  // The chosen shift's Z report: the text stored at its closing, or for an open shift the
  // figures so far. Empty without a chosen row.
  QString chosenReport();
  void reprint();
  // Writes the report to `file` (asks for one when empty); false after a message.
  bool exportReport(const QString& file = {});

 private:
  Session& session_;
  Prompt& prompt_;
};

class TFormBCHZ : public QueryWindow {
  Q_OBJECT
 public:
  TFormBCHZ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
