#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvo {

// What a window may ask of the person at the screen. Widgets answer with message
// boxes; tests answer from a script.
class Prompt {
public:
  virtual ~Prompt() = default;
  virtual void inform(const QString& text, const QString& caption = {}) = 0;
  virtual bool confirm(const QString& text) = 0;  // Yes/No
  virtual void dbError(const QString& text) = 0;  // the standard database error box
  // The reason of an override: one of the shop's `reasons` or a text typed; nullopt when the
  // person cancels (the override does not happen). A prompt that cannot ask gives no reason.
  virtual std::optional<QString> askReason(const QString& question, const QStringList& reasons) {
    Q_UNUSED(question);
    Q_UNUSED(reasons);
    return QString();
  }
};

}  // namespace kelvo
