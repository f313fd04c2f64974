// The dictionary forms of the reaction records and the user controls. Each key
// is written only when its value differs from the default the reader takes
// for a missing key, so a record at its defaults stays small. 32-bit values
// are written widened to double and rounded back to float when read.
#include "core/json_lenient.h"
#include "project/reaction_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

namespace {

// The widening is exact and rounds back to the same float: 0.1f is stored as about
// 0.100000001490116, and narrowing that gives 0.1f again.
json widened(float value) { return static_cast<double>(value); }

// True when the value is a list whose every element satisfies the test.
template <typename Test>
bool listOf(const json& value, Test test) {
  // An empty list passes, so callers accept [] as well-formed; a value that is not a list fails.
  return value.is_array() && std::ranges::all_of(value, test);
}

bool isObject(const json& value) { return value.is_object(); }

}  // namespace

// A trigger without a source is dropped, as the reader would ignore it anyway. The tests follow
// the defaults: at is written from 0 upward, since 0 is a real value there and a negative one
// counts as missing, while min, cooldown and every are left out at 0.
json TlvTriggerDef::toDictionary(const std::map<std::string, TlvTriggerDef>& definitions) {
  json out = json::object();
  for (const auto& [action, d] : definitions) {
    if (d.src.empty()) continue;
    json o{{"src", d.src}};
    if (d.min > 0) o["min"] = widened(d.min);
    if (d.max < 1) o["max"] = widened(d.max);
    if (d.cooldown > 0) o["cooldown"] = d.cooldown;
    if (d.every > 0) o["every"] = d.every;
    if (d.at >= 0) o["at"] = d.at;
    if (d.repeatN != 1) o["repeat"] = d.repeatN;
    if (d.release != "snap") o["release"] = d.release;
    if (d.releaseTime != 200) o["release_time"] = d.releaseTime;
    out[action] = std::move(o);
  }
  return out;
}

// Checks at two levels. One entry that is not an object discards the whole dictionary, while an
// object without a source loses just itself: {"a": 5, "b": {"src": "x"}} gives nothing, but with
// {} in place of 5 it gives b.
std::map<std::string, TlvTriggerDef> TlvTriggerDef::fromDictionary(const json* value) {
  std::map<std::string, TlvTriggerDef> out;
  if (value == nullptr || !value->is_object()) return out;
  if (!std::ranges::all_of(*value, isObject)) return out;
  for (const auto& [action, o] : value->items()) {
    const std::optional<std::string> src = lenientText(o, "src");
    if (!src || src->empty()) continue;
    // A fresh record supplies the fallbacks, so its initial values and the tests in toDictionary
    // have to change together.
    TlvTriggerDef d;
    d.src = *src;
    d.min = typedFloat(o, "min").value_or(d.min);
    d.max = typedFloat(o, "max").value_or(d.max);
    d.cooldown = typedDouble(o, "cooldown").value_or(d.cooldown);
    d.every = typedWhole(o, "every").value_or(d.every);
    d.at = typedDouble(o, "at").value_or(d.at);
    d.repeatN = typedWhole(o, "repeat").value_or(d.repeatN);
    d.release = lenientText(o, "release").value_or(d.release);
    d.releaseTime = typedDouble(o, "release_time").value_or(d.releaseTime);
    out[action] = std::move(d);
  }
  return out;
}

json TlvReactRule::toDictionary(const TlvReactRule& r) {
  json o{{"target", r.target}};
  if (!r.src.empty()) o["src"] = r.src;
  if (r.amount != 1) o["amount"] = widened(r.amount);
  if (r.curve != "lin") o["curve"] = r.curve;
  return o;
}

TlvReactRule TlvReactRule::fromDictionary(const json& o) {
  TlvReactRule r;
  r.src = lenientText(o, "src").value_or(r.src);
  r.target = lenientText(o, "target").value_or(r.target);
  r.amount = typedFloat(o, "amount").value_or(r.amount);
  r.curve = lenientText(o, "curve").value_or(r.curve);
  return r;
}

json encodeReactRules(const std::vector<TlvReactRule>& rules) {
  json out = json::array();
  for (const TlvReactRule& r : rules) out.push_back(TlvReactRule::toDictionary(r));
  return out;
}

// A single object counts as a list of one rule. In a real list, one element that is not an object
// voids all rules.
std::vector<TlvReactRule> decodeReactRules(const json* value) {
  std::vector<TlvReactRule> rules;
  if (value == nullptr) return rules;
  if (value->is_object()) {
    rules.push_back(TlvReactRule::fromDictionary(*value));
  } else if (listOf(*value, isObject)) {
    for (const json& o : *value) rules.push_back(TlvReactRule::fromDictionary(o));
  }
  return rules;
}

json ActionStep::toDictionary(const ActionStep& s) {
  json o{{"cmd", s.cmd}};
  if (s.mode != "abs") o["mode"] = s.mode;
  // The target goes out as a whole or not at all: (0, 1.5, 0) is written with all three numbers,
  // because the reader accepts nothing shorter, and the origin is left out because the reader
  // falls back to it.
  if (s.to.x != 0 || s.to.y != 0 || s.to.z != 0) o["to"] = {widened(s.to.x), widened(s.to.y), widened(s.to.z)};
  if (s.amount != 1) o["amount"] = s.amount;
  const std::pair<const char*, const std::string*> texts[] = {
      {"obj", &s.obj}, {"param", &s.paramTo}, {"pattern", &s.patternTo}, {"state", &s.state}, {"label", &s.label}};
  for (const auto& [key, text] : texts)
    if (!text->empty()) o[key] = *text;
  // Zero and negative values are left out of this group. fadeIn and fadeOut below compare with 10
  // instead, so a fade of 0 set on purpose is written and survives.
  const std::pair<const char*, double> positives[] = {{"fade", s.fade}, {"dur", s.dur},   {"beats", s.beats},
                                                       {"time", s.time}, {"bpm", s.bpm}};
  for (const auto& [key, value] : positives)
    if (value > 0) o[key] = value;
  if (s.fadeIn != 10) o["fadeIn"] = s.fadeIn;
  if (s.fadeOut != 10) o["fadeOut"] = s.fadeOut;
  if (s.ease != "lin") o["ease"] = s.ease;
  if (s.jitter > 0) o["jitter"] = widened(s.jitter);
  return o;
}

ActionStep ActionStep::fromDictionary(const json& o) {
  ActionStep s;
  s.cmd = lenientText(o, "cmd").value_or(s.cmd);
  s.mode = lenientText(o, "mode").value_or(s.mode);
  // A target is three numbers; anything else leaves the origin.
  if (const json* to = lenientArray(o, "to"); to && to->size() == 3) {
    const auto x = typedFloatValue((*to)[0]), y = typedFloatValue((*to)[1]), z = typedFloatValue((*to)[2]);
    if (x && y && z) s.to = {*x, *y, *z};
  }
  s.amount = typedDouble(o, "amount").value_or(s.amount);
  s.obj = lenientText(o, "obj").value_or(s.obj);
  s.paramTo = lenientText(o, "param").value_or(s.paramTo);
  s.patternTo = lenientText(o, "pattern").value_or(s.patternTo);
  s.state = lenientText(o, "state").value_or(s.state);
  s.fade = typedDouble(o, "fade").value_or(s.fade);
  s.dur = typedDouble(o, "dur").value_or(s.dur);
  s.fadeIn = typedDouble(o, "fadeIn").value_or(s.fadeIn);
  s.fadeOut = typedDouble(o, "fadeOut").value_or(s.fadeOut);
  s.ease = lenientText(o, "ease").value_or(s.ease);
  s.jitter = typedFloat(o, "jitter").value_or(s.jitter);
  s.beats = typedDouble(o, "beats").value_or(s.beats);
  s.time = typedDouble(o, "time").value_or(s.time);
  s.bpm = typedDouble(o, "bpm").value_or(s.bpm);
  s.label = lenientText(o, "label").value_or(s.label);
  return s;
}

// The nesting is name, groups, steps. A name without groups is dropped, but an empty group inside
// a sequence is kept as [], so the groups after it hold their positions.
json encodeActionSequences(const std::map<std::string, ActionSequence>& actions) {
  json out = json::object();
  for (const auto& [name, groups] : actions) {
    if (groups.empty()) continue;
    json list = json::array();
    for (const std::vector<ActionStep>& group : groups) {
      json steps = json::array();
      for (const ActionStep& step : group) steps.push_back(ActionStep::toDictionary(step));
      list.push_back(std::move(steps));
    }
    out[name] = std::move(list);
  }
  return out;
}

// The shape is judged name by name: one step that is not an object loses its whole sequence, while
// the other names are still read. An empty list is well-formed and gives the name a sequence
// without groups.
std::map<std::string, ActionSequence> decodeActionSequences(const json& value) {
  std::map<std::string, ActionSequence> out;
  if (!value.is_object()) return out;
  const auto isGroup = [](const json& group) { return listOf(group, isObject); };
  for (const auto& [name, list] : value.items()) {
    if (!listOf(list, isGroup)) continue;
    ActionSequence groups;
    for (const json& group : list) {
      // The reference stays valid because groups does not grow again until this group's steps are
      // read.
      std::vector<ActionStep>& steps = groups.emplace_back();
      for (const json& step : group) steps.push_back(ActionStep::fromDictionary(step));
    }
    out[name] = std::move(groups);
  }
  return out;
}

// The label is written even when it equals the id. Order is kept, and controls without an id are
// skipped just as decodeList skips them.
json TlvControl::encodeList(const std::vector<TlvControl>& controls) {
  json out = json::array();
  for (const TlvControl& c : controls) {
    if (c.id.empty()) continue;
    json o{{"id", c.id}, {"label", c.label}};
    if (!c.i18n.empty()) o["i18n"] = c.i18n;
    if (!c.hint.empty()) o["hint"] = c.hint;
    if (c.kind != "button") o["kind"] = c.kind;
    if (c.value != 1.0) o["value"] = c.value;
    if (c.from > 0) o["from"] = c.from;
    if (c.to > 0) o["to"] = c.to;
    if (c.once) o["once"] = true;
    out.push_back(std::move(o));
  }
  return out;
}

// One element that is not an object empties the whole list, while an object without an id is
// passed over alone.
std::vector<TlvControl> TlvControl::decodeList(const json* value) {
  std::vector<TlvControl> controls;
  if (value == nullptr || !listOf(*value, isObject)) return controls;
  for (const json& o : *value) {
    const std::optional<std::string> id = lenientText(o, "id");
    if (!id || id->empty()) continue;
    TlvControl c;
    c.id = *id;
    c.label = lenientText(o, "label").value_or(c.id);
    // Translations are taken all or not at all: the conversion to a map of strings throws on any
    // other value, so one such value leaves i18n as it was initialised instead.
    if (const json* i18n = lenientObject(o, "i18n");
        i18n && std::ranges::all_of(*i18n, [](const json& text) { return text.is_string(); }))
      c.i18n = i18n->get<std::map<std::string, std::string>>();
    c.hint = lenientText(o, "hint").value_or(c.hint);
    const std::string kind = lenientText(o, "kind").value_or(c.kind);
    // A kind outside the known ones leaves the initial kind in place, so an unknown word from the
    // file does not get into the control.
    if (std::ranges::find(kinds, kind) != kinds.end()) c.kind = kind;
    c.value = typedDouble(o, "value").value_or(c.value);
    c.from = typedDouble(o, "from").value_or(c.from);
    c.to = typedDouble(o, "to").value_or(c.to);
    c.once = typedBool(o, "once").value_or(c.once);
    controls.push_back(std::move(c));
  }
  return controls;
}
