/*
 * Builds picker rows, looking up a display name only for layouts.
 */
#include "import/picker_rows.h"

#include "core/speaker_layout.h"

TALVENPickerRow layoutPickerRow(const std::string& key) { return {layoutDisplayName(key), key}; }

TALVENPickerRow pickerRow(const std::string& text) { return {text, text}; }
