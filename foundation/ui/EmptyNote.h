#pragma once
// What an empty list or chart says, painted over its empty area.
#include <QString>

class QWidget;

namespace kelvo::ui {

inline const QString kNoRecords = QStringLiteral("没有记录");

// Paints `text` in the middle of a view's viewport in the placeholder colour; called from the
// view's paintEvent after the view painted itself.
void paintEmptyNote(QWidget* viewport, const QString& text = kNoRecords);

}  // namespace kelvo::ui
