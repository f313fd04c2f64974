/*
 * Decides whether a track passes the search text, and words the caption for its type.
 */
#include "mainwindow/track_query.h"

#include "app/lang.h"
#include "project/edit_track.h"

namespace {

// Only spaces and tabs: a line break typed into the field stays part of the query.
QString trimmedQuery(const QString& text) {
  qsizetype begin = 0, end = text.size();
  auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.mid(begin, end - begin).toLower();
}

}  // namespace

bool trackMatchesQuery(const EditTrack& track, const QString& query) {
  const QString wanted = trimmedQuery(query);
  if (wanted.isEmpty()) return true;
  if (QString::fromStdString(track.name).toLower().contains(wanted)) return true;
  // The number must match whole: "1" finds track 1 by number but not track 12, which passes only
  // if its name holds a 1. Negative numbers are not searchable.
  return track.number >= 0 && wanted == QString::number(track.number);
}

QString trackTypeCaption(const EditTrack& track) {
  if (track.type == "bed") {
    const QString bed = localized(QStringLiteral("type_bed"));
    return track.bedLabel.empty() ? bed : bed + u' ' + QString::fromStdString(track.bedLabel);
  }
  // Any type other than bed and stage is captioned as an object.
  return localized(track.type == "stage" ? QStringLiteral("stage") : QStringLiteral("object"));
}
