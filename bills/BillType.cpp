/*
 * Builds the common posting checks that a kind lists in its BillType checks. Each one sets only
 * the check's kind and its refusal text, and leaves the Custom-only refuses function empty.
 */
#include "bills/BillType.h"

namespace kelvo {

BillCheck checkPosted(const QString& text) { return {BillCheck::What::Posted, text, {}}; }
BillCheck checkNoBill(const QString& text) { return {BillCheck::What::NoBill, text, {}}; }
BillCheck checkWarehouse(const QString& text) { return {BillCheck::What::Warehouse, text, {}}; }
BillCheck checkSecondWarehouse(const QString& text) { return {BillCheck::What::SecondWarehouse, text, {}}; }
BillCheck checkPartner(const QString& text) { return {BillCheck::What::Partner, text, {}}; }
BillCheck checkLines(const QString& text) { return {BillCheck::What::Lines, text, {}}; }

}  // namespace kelvo
