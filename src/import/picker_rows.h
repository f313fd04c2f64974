#pragma once
// The picker rows the import sheets share with other windows' pickers: a row
// shows a text and carries the value that choosing it sets. Any thread.
#include <string>

struct TALVENPickerRow {
  std::string text;
  std::string tag;
};

// A speaker layout: its display name ("Auro-3D 9.1"), carrying the key ("auro9.1").
TALVENPickerRow layoutPickerRow(const std::string& key);
// A raw text, shown as it is and carried as it is ("7.1.4").
TALVENPickerRow pickerRow(const std::string& text);
