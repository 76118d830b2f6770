#pragma once
#include <QDialog>

namespace kelvo {

// "登录模式": online or offline work, chosen before the till connects.
class TFormMode : public QDialog {
  Q_OBJECT
public:
  explicit TFormMode(QWidget* parent = nullptr);
  // "联机", "脱机", or empty when closed without a choice (the program then ends).
  const QString& workMode() const { return workMode_; }

private:
  QString workMode_;
};

}  // namespace kelvo
