// Pasted capsule tables: whatever a data sheet or a spreadsheet gives, one
// capsule per line, the first two numbers of a line being its azimuth and
// elevation. Numbers are read in the C locale whatever the user's, with a comma
// taken as the decimal point ("12,5"); a letter ends a number ("1e3" is 1 and 3).
#include "arrays/mic_array.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool extendsNumber(char32_t c) { return c == U'-' || c == U'+' || c == U'.' || c == U',' || QChar::isNumber(c); }

// The run as a decimal number when the whole run reads as one; a number
// character outside ASCII ends the reading early, so such a run counts as none.
std::optional<double> runValue(const std::u32string& run) {
  std::string text;
  for (const char32_t c : run) {
    if (c > 0x7F) return std::nullopt;
    text.push_back(c == U',' ? '.' : char(c));
  }
  // from_chars reads what strtod reads in the C locale except a leading "+";
  // a run too long for a double reads as none.
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+' && std::next(begin) != end && *std::next(begin) != '-' && *std::next(begin) != '+')
    ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<double> numbersOf(const std::u32string& line) {
  std::vector<double> numbers;
  std::u32string run;
  for (const char32_t c : line + U' ') {
    if (extendsNumber(c)) {
      run.push_back(c);
      continue;
    }
    if (const std::optional<double> value = runValue(run)) numbers.push_back(*value);
    run.clear();
  }
  return numbers;
}

}  // namespace

std::vector<TALVENCapsule> TALVENMicArray::parseCapsuleTable(const QString& text) {
  std::vector<TALVENCapsule> capsules;
  const QList<uint> points = text.toUcs4();
  std::u32string line;
  const auto endLine = [&] {
    if (const std::vector<double> numbers = numbersOf(line); numbers.size() >= 2)
      capsules.push_back({numbers[0], numbers[1]});
    line.clear();
  };
  for (const uint c : points) {
    if (isLineBreak(char32_t(c)))
      endLine();  // CR LF ends one line and then an empty one, which gives nothing
    else
      line.push_back(char32_t(c));
  }
  endLine();
  return capsules;
}
