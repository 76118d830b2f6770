#pragma once
#include <QDialog>

#include "foundation/ui/QueryWindow.h"

namespace kelvo {

// "积分转金额记录查询": every conversion, opened from the member list.
class TFormjfzjejl : public QDialog {
  Q_OBJECT
public:
  TFormjfzjejl(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QueryWindow* list() const { return list_; }

private:
  QueryWindow* list_ = nullptr;
};

}  // namespace kelvo
