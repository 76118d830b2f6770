#pragma once
#include "foundation/ui/QueryWindow.h"

class QRadioButton;

namespace kelvo {

// "自用报废查询": posted self-use or scrap lines summed per goods.
class TFormZYBFCX : public QueryWindow {
  Q_OBJECT
 public:
  TFormZYBFCX(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  QRadioButton* rb_zy;
  QRadioButton* rb_bf;

 protected:
  QHash<QString, QVariant> values() const override;
};

}  // namespace kelvo
