#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "foundation/ui/Actions.h"

namespace kelvo::frontdesk {

// Every launcher button something opens, gathered from the subsystems' lists: the till's own,
// the bills' and its neighbours'.
const QList<TillAction>& tillActions();

// What the till opens of the subsystems beside it (the sales analysis): their launcher buttons,
// and the sales stream the cashier screen's "重打小票" opens. The program hands them in before
// the launcher opens (apps/kelvo_sale); the till includes nothing of them.
struct TillNeighbours {
  QList<TillAction> actions;
  std::function<void(Session&, Prompt&, QWidget* parent, const QString& receiptPrinter)> salesStream;
};
void setTillNeighbours(TillNeighbours neighbours);
const TillNeighbours& tillNeighbours();

}  // namespace kelvo::frontdesk
