#pragma once
// The reference card's content: sections of (key text, description key) rows,
// the key texts as the keys work on this desktop, and the search rule.
// Any thread.
#include <QString>
#include <vector>

struct TALVENShortcutRow {
  QString keys;            // as shown, e.g. "Ctrl+Shift+A"
  QString descriptionKey;  // looked up when shown
};

struct TALVENShortcutSection {
  QString titleKey;
  std::vector<TALVENShortcutRow> rows;
};

// The seven sections in display order.
const std::vector<TALVENShortcutSection>& shortcutSections();

// A key text written with the command, option and shift signs ("⇧⌘A",
// "⌥ + Scroll") as the same keys read here: Ctrl for the command key, Alt for
// the option key, Shift, in that order ("Ctrl+Shift+A", "Alt + Scroll").
QString desktopKeyText(const QString& signs);

// Whether a row shows for a search text: blanks around the text are ignored,
// letter case too; an empty text keeps every row. The key text or the
// description must hold it.
bool shortcutRowMatches(const QString& keys, const QString& description, const QString& query);
