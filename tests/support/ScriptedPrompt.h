#pragma once
#include <QList>
#include <QStringList>

#include "foundation/Prompt.h"
#include "support/QtPrinters.h"

namespace kelvo::test {

// Plays the person at the screen: records every text shown and answers confirmations
// from a queue (No when the queue is empty).
class ScriptedPrompt : public Prompt {
public:
  void inform(const QString& text, const QString& caption = {}) override {
    messages << text;
    captions << caption;
  }
  bool confirm(const QString& text) override {
    questions << text;
    messages << text;
    captions << QString();
    return answers.isEmpty() ? false : answers.takeFirst();
  }
  void dbError(const QString& text) override { dbErrors << text; }

  QString last() const { return messages.isEmpty() ? QString() : messages.last(); }
  void clear() {
    messages.clear();
    captions.clear();
    questions.clear();
    dbErrors.clear();
  }

  QStringList messages;
  QStringList captions;
  QStringList questions;
  QStringList dbErrors;
  QList<bool> answers;
};

}  // namespace kelvo::test
