#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/Dialect.h"

namespace kelvo {

class Db;

// The search of `text` in `index` as Dialect::partSearch gives it, made for the connection
// `db`: on PostgreSQL the index is not asked for the parts of the text that (nearly) every
// row holds (the same first digits of every barcode): they rule out nothing and cost the
// index search the most. Which those are the index's statistics say, read once a session.
std::optional<PartSearch> partSearchOn(Db& db, const PartIndex& index, const QStringList& groups,
                                       const QString& alias, const QString& text, const QString& prefix,
                                       int countCap);

}  // namespace kelvo
