#pragma once

namespace kelvo {

class Db;

struct ReindexResult {
  int rows = 0;     // goods rows read
  int changed = 0;  // rows whose py was rewritten
};

// Recomputes spzl.py from spzl.pm (initials, every single byte kept, 255 at most) for every
// goods row in one transaction; rows whose code is already right are not written.
// Throws DbError, leaving every row as it was.
ReindexResult reindexPinyin(Db& db);

}  // namespace kelvo
