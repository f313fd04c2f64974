#pragma once
// The choices of the path editor's pickers: each a stored value and the text
// shown for it. Main thread only (texts come from the language lookup).
#include <QList>
#include <QString>
#include <QStringList>

struct PathPickerItem {
  QString value;  // what the node stores
  QString text;   // what the picker shows
  friend bool operator==(const PathPickerItem&, const PathPickerItem&) = default;
};

// A fixed list of stored values, each shown as the language text of the key
// made of the prefix and the value.
QList<PathPickerItem> keyedPickerItems(const QStringList& values, const QString& keyPrefix);

// The ease of a leg ("path_ease_" + value) and the kind of a corner
// ("path_corner_" + value), in picker order.
const QStringList& pathEaseValues();
const QStringList& pathCornerValues();

QList<PathPickerItem> pathWayItems();   // "line", "arc"
QList<PathPickerItem> pathAxisItems();  // "x", "y", "z" shown as fixed letters
QList<PathPickerItem> pathUnitItems();  // "sec", "beats"
