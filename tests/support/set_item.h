#pragma once
// A setlist item of a ref and its bookmark, the rest as a newly added item
// has it. Header only.
#include "player/setlist.h"

namespace testenv {

inline TLVSetItem setItem(const QString& ref, const QString& bookmark = {}) {
  TLVSetItem made;
  made.ref = ref;
  made.bm = bookmark;
  return made;
}

}  // namespace testenv
