/*
 * Turns the file names of a folder into stem records. The text the names share is cut away first,
 * and what is left of each name is judged in a fixed order: excluded mix, effect return, best
 * dictionary alias, unknown. The last token of each descriptor is then read as a side, and records
 * with the same remaining words are grouped as a pair. Cutting and length counts work on code
 * points, so no character is split; word comparisons use lower-case UTF-8.
 */
#include "stems/stem_classification.h"

#include "core/localized_text.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr std::u32string_view kNameSeparators = U" -_.";
constexpr std::array kStopTokens{"edit"sv, "bip"sv, "radio"sv, "wet"sv, "dry"sv, "take"sv, "audio"sv};
constexpr std::array kFxReturnTokens{"rvb"sv,  "reverb"sv,  "verb"sv,  "hall"sv,  "room"sv, "wash"sv,
                                     "washout"sv, "delay"sv, "del"sv, "echo"sv, "send"sv};
// Searched for anywhere in the text, not as whole tokens: "remastered" is excluded through
// "master", and "kick + snare" through the plus with its blanks, while "kick+snare" is not.
constexpr std::array kExcludingFragments{" + "sv, "ref track"sv, "mixdown"sv, "master"sv, "pre master"sv,
                                         "instruments"sv};

constexpr float kExcludedScore = 0.9f;
constexpr float kFxReturnScore = 0.85f;
// These two also rank aliases against each other: a whole token beats a match inside a word,
// however long the latter is.
constexpr float kTokenScore = 0.9f;
constexpr float kInsideScore = 0.6f;

std::u32string codePoints(const std::string& text) { return QString::fromStdString(text).toStdU32String(); }
std::string utf8(const std::u32string& text) { return QString::fromStdU32String(text).toStdString(); }
std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

bool isSeparator(char32_t c) { return kNameSeparators.find(c) != std::u32string_view::npos; }

std::u32string trimSeparators(std::u32string text) {
  const auto first = std::ranges::find_if_not(text, isSeparator);
  text.erase(text.begin(), first);
  while (!text.empty() && isSeparator(text.back())) text.pop_back();
  return text;
}

// The name without the text from its last full stop on; a name that only
// begins with a full stop keeps it.
std::u32string withoutExtension(const std::u32string& name) {
  // Only the last full stop counts: "kick.v2.wav" becomes "kick.v2".
  const size_t dot = name.rfind(U'.');
  return dot == std::u32string::npos || dot == 0 ? name : name.substr(0, dot);
}

template <size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

std::string joined(const std::vector<std::string>& tokens, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + tokens[i];
  return text;
}

std::string localized(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

}  // namespace

// Returns one entry per name in the same order, which classifyFolder relies on when it indexes
// both lists. "Song_Kick_120.wav" and "Song_Snare_120.wav" share "Song_" and "_120", which leaves
// "Kick" and "Snare".
std::vector<std::string> distinctiveNames(const std::vector<std::string>& names) {
  std::vector<std::u32string> stems;
  for (const std::string& name : names) stems.push_back(withoutExtension(codePoints(name)));
  std::vector<std::string> out;
  if (stems.size() < 2) {
    for (const std::u32string& stem : stems) out.push_back(utf8(stem));
    return out;
  }
  std::u32string prefix = stems[0], suffix = stems[0];
  for (size_t i = 1; i < stems.size() && !prefix.empty(); ++i) {
    const auto [end, unused] = std::ranges::mismatch(prefix, stems[i]);
    prefix.erase(end, prefix.end());
  }
  for (size_t i = 1; i < stems.size() && !suffix.empty(); ++i) {
    // Compares from the back; base() turns the reverse position into the first character of the
    // shared tail, and everything before it goes.
    const auto [rend, unused] = std::mismatch(suffix.rbegin(), suffix.rend(), stems[i].rbegin(), stems[i].rend());
    suffix.erase(suffix.begin(), rend.base());
  }
  // Only whole words go: the prefix ends and the suffix starts at a separator.
  const size_t lastSeparator = prefix.find_last_of(kNameSeparators);
  // "Bass_Kick" and "Bass_Kit" share "Bass_Ki", cut back here to "Bass_" so that the words stay
  // whole. Without a separator nothing is removed.
  prefix.resize(lastSeparator == std::u32string::npos ? 0 : lastSeparator + 1);
  const size_t firstSeparator = suffix.find_first_of(kNameSeparators);
  suffix.erase(0, firstSeparator == std::u32string::npos ? suffix.size() : firstSeparator);

  for (std::u32string stem : stems) {
    if (!prefix.empty() && stem.starts_with(prefix)) stem.erase(0, prefix.size());
    // Tested on what the prefix left, so overlapping parts are not cut twice: two stems "Kick_L"
    // share "Kick_" and "_L", and both end as "L".
    if (!suffix.empty() && stem.ends_with(suffix)) stem.resize(stem.size() - suffix.size());
    out.push_back(utf8(trimSeparators(std::move(stem))));
  }
  return out;
}

bool isMeaningfulToken(const std::string& token) {
  const std::u32string text = codePoints(lower(token));
  if (text.empty()) return false;
  const auto numeric = [](char32_t c) { return QChar::isNumber(c); };
  if (std::ranges::all_of(text, numeric)) return false;
  if (text.starts_with(U"projekt") || text.starts_with(U"take")) return false;
  // Drops "v2" and "v10" but keeps "v2b". The size test keeps a lone "v", since all_of is true for
  // an empty rest.
  if (text.size() > 1 && text[0] == U'v' && std::all_of(text.begin() + 1, text.end(), numeric)) return false;
  return !contains(kStopTokens, utf8(text));
}

std::vector<std::string> tokenize(const std::string& text) {
  std::vector<std::string> tokens;
  const std::u32string points = codePoints(text);
  size_t start = 0;
  // The end position itself is allowed: it yields an empty piece, which isMeaningfulToken rejects,
  // and the next start lies past the end and stops the loop. "Kick - 01 L" gives "Kick" and "L".
  while (start <= points.size()) {
    size_t end = start;
    while (end < points.size() && !isSeparator(points[end])) ++end;
    std::u32string piece = points.substr(start, end - start);
    // Blanks are separators already; a tab is trimmed here.
    while (!piece.empty() && piece.front() == U'\t') piece.erase(0, 1);
    while (!piece.empty() && piece.back() == U'\t') piece.pop_back();
    if (std::string token = utf8(piece); isMeaningfulToken(token)) tokens.push_back(std::move(token));
    start = end + 1;
  }
  return tokens;
}

bool isExcludedName(const std::string& descriptor) {
  const std::string text = lower(descriptor);
  return std::ranges::any_of(kExcludingFragments,
                             [&](std::string_view fragment) { return text.find(fragment) != std::string::npos; });
}

bool isFxReturn(const std::vector<std::string>& tokens) {
  bool para = false, comp = false;
  for (const std::string& token : tokens) {
    const std::string word = lower(token);
    if (contains(kFxReturnTokens, word)) return true;
    // These two words count only together, in either order and not necessarily side by side.
    para |= word == "para";
    comp |= word == "comp";
  }
  return para && comp;
}

std::optional<std::string> lrSide(const std::string& token) {
  const std::string word = lower(token);
  if (word == "l" || word == "left") return "L";
  if (word == "r" || word == "right") return "R";
  return std::nullopt;
}

std::optional<TALVENAliasMatch> bestAliasMatch(const std::string& descriptor,
                                               const std::vector<TLVInstrument>& instruments) {
  const std::string whole = lower(descriptor);
  std::vector<std::string> tokens = tokenize(descriptor);
  for (std::string& token : tokens) token = lower(token);
  std::optional<TALVENAliasMatch> best;
  size_t bestLength = 0;
  for (size_t i = 0; i < instruments.size(); ++i) {
    for (const std::string& stored : instruments[i].aliases) {
      const std::string alias = lower(stored);
      float score = 0;
      // Tokens hold no separators, so an alias such as "lead vox" gets the high score only as the
      // whole descriptor; in "lead vox main" it is found inside and gets 0.6.
      if (std::ranges::find(tokens, alias) != tokens.end() || whole == alias)
        score = kTokenScore;
      else if (whole.find(alias) != std::string::npos)
        score = kInsideScore;
      else
        continue;
      const size_t length = codePoints(alias).size();
      // Equal scores go to the longer alias: in "sub bass 2", "bass" beats "sub". At equal length
      // the strict comparison keeps the earlier one, so dictionary order decides.
      if (!best || score > best->score || (score == best->score && length > bestLength)) {
        best = TALVENAliasMatch{i, score, alias};
        bestLength = length;
      }
    }
  }
  return best;
}

TLVStemClass classify(const std::string& name, const std::string& descriptor,
                      const std::vector<TLVInstrument>& instruments) {
  TLVStemClass stem;
  stem.name = name;
  stem.descriptor = descriptor;
  // The order of the branches matters: "drums reverb master" is excluded although it holds an
  // effect word, and "vocal reverb" becomes ambience even if an alias matches "vocal".
  if (isExcludedName(descriptor)) {
    stem.excluded = true;
    stem.confidence = kExcludedScore;
    stem.reason = localized("tlv.dict.reason.excluded");
  } else if (isFxReturn(tokenize(descriptor))) {
    stem.role = "ambience";
    stem.zone = "ambience-dome";
    stem.confidence = kFxReturnScore;
    stem.reason = localized("tlv.dict.reason.fxReturn");
  } else if (const std::optional<TALVENAliasMatch> match = bestAliasMatch(descriptor, instruments)) {
    const TLVInstrument& instrument = instruments[match->instrument];
    stem.role = instrument.role;
    stem.zone = instrument.defaultZone;
    stem.motion = instrument.defaultMotion;
    stem.foldHint = instrument.foldPref;
    stem.confidence = match->score;
    stem.reason =
        talvenLocalizedFormat(QStringLiteral("tlv.dict.reason.alias"), {QString::fromStdString(match->alias)})
            .toStdString();
  } else {
    // Role, zone and confidence keep the defaults of the record.
    stem.reason = localized("tlv.dict.reason.unknown");
  }
  return stem;
}

std::vector<TLVStemClass> classifyFolder(const std::vector<std::string>& names, const TLVDictionary& dictionary) {
  const std::vector<std::string> descriptors = distinctiveNames(names);
  std::vector<TLVStemClass> stems;
  std::map<std::string, std::vector<size_t>> sides;  // base → records with a side
  for (size_t i = 0; i < names.size(); ++i) {
    TLVStemClass stem = classify(names[i], descriptors[i], dictionary.instruments);
    const std::vector<std::string> tokens = tokenize(descriptors[i]);
    if (!tokens.empty()) {
      const std::optional<std::string> side = lrSide(tokens.back());
      // Lower-cased and joined with blanks, so "Gtr_L" and "gtr-R" both get the base "gtr".
      // Tokenizing drops numbers, so "Gtr L 01" ends in its side as well.
      const std::string base = lower(joined(tokens, tokens.size() - 1));
      // A descriptor that is just "L" has no base to pair on and gets no side.
      if (side && !base.empty()) {
        stem.lrSide = side;
        stem.lrBase = base;
        sides[base].push_back(i);
      }
    }
    stems.push_back(std::move(stem));
  }
  const std::string pairNote = " " + localized("tlv.dict.reason.lrPair");
  // A side without a partner keeps its lrSide and lrBase but gets no note. The stored indices fit
  // because stems gets exactly one record per name.
  for (const auto& [base, members] : sides)
    if (members.size() >= 2)
      for (size_t i : members) stems[i].reason += pairNote;
  return stems;
}
