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
  // Answers from `reasons` (cancel when it is empty); the questions asked go to reasonQuestions.
  std::optional<QString> askReason(const QString& question, const QStringList& offered) override {
    reasonQuestions << question;
    offeredReasons = offered;
    if (reasons.isEmpty()) return std::nullopt;
    return reasons.takeFirst();
  }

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
  QStringList reasons;
  QStringList reasonQuestions;
  QStringList offeredReasons;
};

}  // namespace kelvo::test
