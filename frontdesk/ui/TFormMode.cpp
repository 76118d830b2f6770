/*
 * A modal dialog that asks for the work mode. Each of its two buttons stores the matching Session
 * constant in workMode_ and accepts the dialog, so the caller reads workMode() after exec.
 */
#include "frontdesk/ui/TFormMode.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Session.h"

namespace kelvo {

TFormMode::TFormMode(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormMode"));
  setWindowTitle(QStringLiteral("登录模式"));
  auto* note = new QLabel(QStringLiteral("提示：单机版的请不要使用脱机模式"), this);
  auto* btn_lj = new QPushButton(QStringLiteral("联机模式(&L)"), this);
  btn_lj->setObjectName(QStringLiteral("btn_lj"));
  auto* btn_tj = new QPushButton(QStringLiteral("脱机模式(&T)"), this);
  btn_tj->setObjectName(QStringLiteral("btn_tj"));
  for (QPushButton* b : {btn_lj, btn_tj}) b->setMinimumSize(160, 60);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_lj);
  buttons->addWidget(btn_tj);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(note);
  // The dialog is fixed to the size of its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btn_lj, &QPushButton::clicked, this, [this] {
    workMode_ = Session::kOnline;
    accept();
  });
  connect(btn_tj, &QPushButton::clicked, this, [this] {
    workMode_ = Session::kOffline;
    accept();
  });
  // Enter at once picks online work, the focused button.
  btn_lj->setFocus();
}

}  // namespace kelvo
