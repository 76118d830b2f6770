#pragma once
#include <QString>

namespace kelvo {

// What a window may ask of the person at the screen. Widgets answer with message
// boxes; tests answer from a script.
class Prompt {
public:
  virtual ~Prompt() = default;
  virtual void inform(const QString& text, const QString& caption = {}) = 0;
  virtual bool confirm(const QString& text) = 0;  // Yes/No
  virtual void dbError(const QString& text) = 0;  // the standard database error box
};

}  // namespace kelvo
