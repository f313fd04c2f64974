/*
 * Turns the text of a strings table into a map in a single forward pass. Reader holds the position
 * and offers small steps (skip blanks, take one character, read a quoted text), and
 * parseStringsTable chains them into key, equals sign, value and semicolon. A failure at any step
 * gives up the whole table, so a caller never receives a partial one.
 */
#include "app/strings_table.h"

namespace {

// Keeps a reference to the text, not a copy, so the text must outlive the reader.
class Reader {
 public:
  explicit Reader(const QString& text) : text_(text) {}

  // Skips blanks and comments; false on a comment that never ends.
  bool skipSpace() {
    while (at_ < text_.size()) {
      if (text_.at(at_).isSpace()) {
        ++at_;
      } else if (text_.mid(at_, 2) == QLatin1String("/*")) {
        const qsizetype end = text_.indexOf(QLatin1String("*/"), at_ + 2);
        if (end < 0) return false;
        at_ = end + 2;
      } else if (text_.mid(at_, 2) == QLatin1String("//")) {
        const qsizetype end = text_.indexOf(QLatin1Char('\n'), at_);
        // A line comment may end with the text itself, unlike a block comment, which must be
        // closed.
        at_ = end < 0 ? text_.size() : end + 1;
      } else {
        return true;
      }
    }
    return true;
  }

  bool atEnd() const { return at_ >= text_.size(); }

  // Moves on only when the character matches; at the end of the text it returns false.
  bool take(QChar c) {
    if (atEnd() || text_.at(at_) != c) return false;
    ++at_;
    return true;
  }

  // Returns the content without its quotes and with escapes resolved. Line breaks inside the
  // quotes are kept as they are. A missing opening quote, an unlisted escape or a missing closing
  // quote gives none.
  std::optional<QString> quoted() {
    if (!take(QLatin1Char('"'))) return std::nullopt;
    QString out;
    while (!atEnd()) {
      const QChar c = text_.at(at_++);
      if (c == QLatin1Char('"')) return out;
      if (c != QLatin1Char('\\')) {
        out += c;
        continue;
      }
      if (atEnd()) return std::nullopt;
      const QChar e = text_.at(at_++);
      switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '"':
        case '\\':
        case '\'': out += e; break;
        case 'u': {
          bool ok = false;
          const uint code = text_.mid(at_, 4).toUInt(&ok, 16);
          if (!ok || text_.mid(at_, 4).size() != 4) return std::nullopt;
          out += QChar(static_cast<char16_t>(code));
          at_ += 4;
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // the text never closes
  }

 private:
  const QString& text_;
  qsizetype at_ = 0;
};

}  // namespace

std::optional<QMap<QString, QString>> parseStringsTable(const QString& text) {
  QMap<QString, QString> table;
  Reader reader(text);
  while (true) {
    if (!reader.skipSpace()) return std::nullopt;
    // The end is accepted only here, between entries. An empty text, or one with only comments,
    // therefore gives an empty table rather than none.
    if (reader.atEnd()) return table;
    const std::optional<QString> key = reader.quoted();
    // The order of the tests is the order of reading: each one advances the reader, and the first
    // failure stops the rest.
    if (!key || !reader.skipSpace() || !reader.take(QLatin1Char('=')) || !reader.skipSpace()) return std::nullopt;
    const std::optional<QString> value = reader.quoted();
    if (!value || !reader.skipSpace() || !reader.take(QLatin1Char(';'))) return std::nullopt;
    // A key that appears again replaces the earlier text.
    table.insert(*key, *value);
  }
}
