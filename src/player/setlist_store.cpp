/*
 * Finds the active setlist by its id and returns a copy.
 */
#include "player/setlist_store.h"

std::optional<TLVSetlist> TALVENSetlistStore::active() const {
  const QString id = activeID();
  for (const TLVSetlist& setlist : setlists())
    if (setlist.id == id) return setlist;
  return std::nullopt;
}
