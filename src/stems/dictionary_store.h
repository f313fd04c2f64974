#pragma once
// The one instrument dictionary of the program: the built-in table, or the
// user's "instrument_dictionary.json" in the support folder when that decodes,
// plus the aliases the user teaches. Readers fetch dict() when they need it;
// there is no change signal. Main thread only.
#include "stems/instrument_dictionary.h"

#include <QString>

class TALVENDictionaryStore {
 public:
  // Built on first use from the file (silently the built-ins when it is
  // missing or does not decode); nothing is written until an alias is taught.
  static TALVENDictionaryStore& shared();

  // <support folder>/instrument_dictionary.json (the folder is made).
  static QString fileURL();

  const TLVDictionary& dict() const;

  // Reads the file again; a missing or damaged file gives the built-ins.
  void reload();

  // Teaches an alias (trimmed of spaces and tabs, lower-cased) to the first
  // instrument with exactly this role, or to a new instrument of that role,
  // and rewrites the file, also when the alias was known. An empty alias
  // changes nothing. A failed write keeps the change in memory only. True
  // only when the alias is in the dictionary and the file was written.
  // A file that is there but does not decode is first moved aside to
  // "instrument_dictionary.json.bad" (a warning line), so that the aliases it
  // may hold are not overwritten unseen.
  bool save(const QString& alias, const QString& role);

 private:
  TALVENDictionaryStore();
  TLVDictionary dict_;
};
