/*
 * Draws a note centred and word-wrapped over a view's viewport, in the palette's placeholder
 * colour.
 */
#include "foundation/ui/EmptyNote.h"

#include <QPainter>
#include <QWidget>

namespace kelvo::ui {

void paintEmptyNote(QWidget* viewport, const QString& text) {
  // Empty text returns before a painter is opened, so nothing is drawn.
  if (text.isEmpty()) return;
  QPainter p(viewport);
  p.setPen(viewport->palette().color(QPalette::PlaceholderText));
  p.drawText(viewport->rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace kelvo::ui
