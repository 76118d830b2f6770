#pragma once
#include <QPointer>
#include <QWidget>

#include "foundation/Prompt.h"

namespace kelvo {

// The person answers in message boxes.
class MessageBoxPrompt : public Prompt {
public:
  explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void inform(const QString& text, const QString& caption = {}) override;
  bool confirm(const QString& text) override;
  void dbError(const QString& text) override;
  std::optional<QString> askReason(const QString& question, const QStringList& reasons) override;

private:
  QPointer<QWidget> parent_;
};

// Where the program's pictures, skins and templates lie: beside the executable (the build
// tree) when there, else under share/kelvo/ of the installation or of an XDG data folder.
QString programFile(const QString& relative);

}  // namespace kelvo
