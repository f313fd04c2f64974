/*
 * Turns the key of a received message into a row that drives one action, and merges that row into
 * the JSON file of learned bindings. The row is all the two functions share: the first parses and
 * checks the key, the second reads the old file, filters its rows, appends the new one and writes
 * the whole text again.
 */
#include "dj/midi_learn.h"

#include "analysis/json_text.h"
#include "core/json_lenient.h"
#include "dj/midi_map.h"
#include "platform/atomic_file.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

std::optional<MidiLearnedRow> learnedRowOf(const std::string& messageKey, const std::string& action,
                                           const std::string& mode) {
  const size_t first = messageKey.find('/');
  const size_t second = first == std::string::npos ? std::string::npos : messageKey.find('/', first + 1);
  if (second == std::string::npos) return std::nullopt;
  MidiLearnedRow row{messageKey.substr(0, first), 0, 0, action, mode};
  if (row.type != "note" && row.type != "cc" && row.type != "pb") return std::nullopt;
  // The number must fill its whole piece: "cc/1/7x" stops before the end and "cc//7" has no
  // digits, so neither makes a row.
  const auto number = [&messageKey](size_t from, size_t to, int64_t& value) {
    const char* end = messageKey.data() + to;
    const auto [at, error] = std::from_chars(messageKey.data() + from, end, value);
    return error == std::errc() && at == end;
  };
  if (!number(first + 1, second, row.ch) || !number(second + 1, messageKey.size(), row.num)) return std::nullopt;
  return row;
}

bool writeLearnedRow(const QString& folder, const MidiLearnedRow& row, QString* error) {
  using nlohmann::json;
  const QString path = folder + QLatin1Char('/') + QLatin1String(kLearnedMapFile);
  json rows = json::array();
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = existing.readAll();
    if (const std::optional<json> document =
            parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
      if (const json* kept = lenientArray(*document, "rows"))
        for (const json& each : *kept) {
          if (!each.is_object()) continue;
          // A message drives one learned action: its older binding goes.
          const TLVMidiRow old = TLVMidiRow::decode(each);
          // Compared after decoding, so an old row without "ch" counts as channel 1. An "out" row
          // of the same message stays.
          if (old.dir == "in" && old.type == row.type && old.ch == row.ch && old.num == row.num) continue;
          // The original object is kept, not the decoded row, so keys that decoding ignores
          // survive the rewrite.
          rows.push_back(each);
        }
  }
  rows.push_back({{"type", row.type}, {"ch", row.ch}, {"num", row.num}, {"mode", row.mode},
                  {"action", row.action}, {"dir", "in"}});
  const std::optional<std::string> text =
      sortedPrettyJSON({{"id", "learned"}, {"device", "MIDI Learn"}, {"match", ""}, {"rows", rows}});
  if (!text) return false;
  return writeFileAtomically(path, QByteArray::fromStdString(*text + "\n"), error);
}
