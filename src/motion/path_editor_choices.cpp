/*
 * Builds the lists the path editor's pickers offer, pairing each stored value with the text shown
 * for it. The ease and corner lists hold values alone, which keyedPickerItems can turn into items.
 */
#include "motion/path_editor_choices.h"

#include "app/lang.h"

QList<PathPickerItem> keyedPickerItems(const QStringList& values, const QString& keyPrefix) {
  QList<PathPickerItem> items;
  for (const QString& value : values) {
    // With the prefix "path_ease_" the value "lin" is looked up as "path_ease_lin", so a value
    // added to a list needs a language text under the matching key.
    const QString key = keyPrefix + value;
    items.append({value, localized(key)});
  }
  return items;
}

const QStringList& pathEaseValues() {
  // Built on the first call and kept until the program ends, so the returned reference stays good.
  static const QStringList values{QStringLiteral("lin"), QStringLiteral("in"), QStringLiteral("out"),
                                  QStringLiteral("inout")};
  return values;
}

const QStringList& pathCornerValues() {
  static const QStringList values{QStringLiteral("sharp"), QStringLiteral("round"), QStringLiteral("ease"),
                                  QStringLiteral("overshoot"), QStringLiteral("snap")};
  return values;
}

QList<PathPickerItem> pathWayItems() {
  return {{QStringLiteral("line"), localized(QStringLiteral("path_way_line"))},
          {QStringLiteral("arc"), localized(QStringLiteral("path_way_arc"))}};
}

QList<PathPickerItem> pathAxisItems() {
  return {{QStringLiteral("x"), QStringLiteral("X")},
          {QStringLiteral("y"), QStringLiteral("Y")},
          {QStringLiteral("z"), QStringLiteral("Z")}};
}

QList<PathPickerItem> pathUnitItems() {
  return {{QStringLiteral("sec"), localized(QStringLiteral("path_unit_sec"))},
          {QStringLiteral("beats"), localized(QStringLiteral("path_unit_beats"))}};
}
