/*
 * Holds the list of keyboard and mouse shortcuts and the search over it. The table is written with
 * modifier signs and text keys; on first use each row's signs go through desktopKeyText, and the
 * result is kept for later calls. Descriptions stay keys here, so shortcutRowMatches is given the
 * description text by its caller.
 */
#include "app/shortcut_table.h"

#include <QStringList>

namespace {

struct ShortcutEntry {
  // UTF-8, since it holds signs and arrows; the keys beside it are plain ASCII, hence the two
  // different conversions in buildSections.
  const char* signs;
  const char* descriptionKey;
};
struct Section {
  const char* titleKey;
  std::vector<ShortcutEntry> rows;
};

std::vector<TALVENShortcutSection> buildSections() {
  const std::vector<Section> table = {
      {"sc_sec_file",
       {{"⌘N", "sc_new"}, {"⌘O", "sc_open"}, {"⇧⌘A", "sc_import_audio"}, {"⌘I", "sc_import_hub"},
        {"⇧⌘I", "sc_profile"}, {"⌘S", "sc_save"}, {"⇧⌘S", "sc_save_copy"}, {"⌘E", "sc_export"},
        {"⇧⌘B", "sc_batch"}, {"⌘Q", "sc_quit"}}},
      {"sc_sec_edit", {{"⌘T", "sc_split"}, {"⌘K", "sc_clip"}}},
      {"sc_sec_view",
       {{"⌘0", "sc_main_window"}, {"⌘1", "sc_space_monitor"}, {"⌘2", "sc_timeline"}, {"⌘3", "sc_3d"},
        {"⌘4", "sc_main_mixer"}, {"⌘5", "sc_object_mixer"}, {"⌥⌘G", "sc_world_grid"}, {"⌘B", "sc_physics"}}},
      {"sc_sec_transport",
       {{"Space", "sc_play"}, {"⌘←", "sc_start"}, {"⌘→", "sc_end"}, {"⌥M", "sc_marker_set"},
        {"⌥⇧M", "sc_marker_add"}, {"⇧⌘M", "sc_motion"}, {"⇧⌘T", "sc_transport_window"}}},
      {"sc_sec_tools", {{"⇧⌘L", "sc_track_sheet"}, {"⇧⌘P", "sc_path"}, {"⌥⌘P", "sc_physics_monitor"}}},
      {"sc_sec_mouse", {{"⌥ + Scroll", "sc_zoom_timeline"}, {"Drag", "sc_scrub"}, {"Drag TC", "sc_move_transport"}}},
      {"sc_sec_dialogs",
       {{"Esc", "sc_esc"}, {"Return", "sc_return"}, {"Tab / ↑↓←→", "sc_navigate"}, {"Enter / Space", "sc_trigger"}}},
  };
  std::vector<TALVENShortcutSection> sections;
  for (const Section& section : table) {
    TALVENShortcutSection built{QString::fromLatin1(section.titleKey), {}};
    for (const ShortcutEntry& row : section.rows)
      built.rows.push_back({desktopKeyText(QString::fromUtf8(row.signs)), QString::fromLatin1(row.descriptionKey)});
    sections.push_back(std::move(built));
  }
  return sections;
}

}  // namespace

const std::vector<TALVENShortcutSection>& shortcutSections() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<TALVENShortcutSection> sections = buildSections();
  return sections;
}

QString desktopKeyText(const QString& signs) {
  bool ctrl = false, alt = false, shift = false;
  qsizetype i = 0;
  // Collects the leading modifier signs in any order and stops at the first other character, where
  // i then marks the start of the rest.
  for (; i < signs.size(); ++i) {
    const QChar c = signs[i];
    if (c == QChar(0x2318))
      ctrl = true;
    else if (c == QChar(0x2325))
      alt = true;
    else if (c == QChar(0x21E7))
      shift = true;
    else
      break;
  }
  // The order is fixed whatever the order of the signs: "⇧⌘A" becomes "Ctrl+Shift+A" and "⌥⌘G"
  // becomes "Ctrl+Alt+G".
  QStringList modifiers;
  if (ctrl) modifiers << QStringLiteral("Ctrl");
  if (alt) modifiers << QStringLiteral("Alt");
  if (shift) modifiers << QStringLiteral("Shift");
  // Texts without a leading sign, such as "Space" or "Drag TC", stay as they are.
  if (modifiers.isEmpty()) return signs;
  const QString rest = signs.mid(i);
  // "⌥ + Scroll" names its own joint.
  if (rest.startsWith(QLatin1Char(' '))) return modifiers.join(QLatin1Char('+')) + rest;
  // No joint of its own, so one is added: "⌘←" becomes "Ctrl+←", while the case above gives "Alt +
  // Scroll".
  return modifiers.join(QLatin1Char('+')) + QLatin1Char('+') + rest;
}

bool shortcutRowMatches(const QString& keys, const QString& description, const QString& query) {
  // Spaces and tabs only: a search for a line break is no search for blanks.
  qsizetype begin = 0, end = query.size();
  const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (begin < end && blank(query[begin])) ++begin;
  while (end > begin && blank(query[end - 1])) --end;
  // Only the ends are trimmed and blanks inside count: " Ctrl+S " searches for "ctrl+s", which
  // also finds "Ctrl+Shift+A".
  const QString q = query.mid(begin, end - begin).toLower();
  // A blank query matches each row, so an empty search field filters nothing out.
  if (q.isEmpty()) return true;
  return keys.toLower().contains(q) || description.toLower().contains(q);
}
