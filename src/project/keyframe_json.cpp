#include "project/keyframe_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Longest text of one shortest double or float, with room for a ".0".
constexpr size_t numberBound = 34;
// Deepest nesting of the movements: list, movement, keyframes, keyframe, position.
constexpr int maxDepth = 6;

// Collects the text in a small buffer of its own and hands it to the result in
// pieces. Written by hand rather than through a JSON tree or one string append
// per token: the autosave writes every keyframe of the project every few
// seconds; half a million small objects or appends cost more than it can spare.
//
// Each member and element on a line of its own, indented by indentUnit spaces
// per level below baseLevel.
class MovementWriter {
 public:
  MovementWriter(size_t expectedSize, int indentUnit, int baseLevel) : unit_(indentUnit), base_(baseLevel) {
    text_.reserve(expectedSize);
  }

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }

  // Our own key constants: nothing to escape.
  void key(std::string_view name) {
    separate();
    room(name.size() + 4);
    *at_++ = '"';
    std::memcpy(at_, name.data(), name.size());
    at_ += name.size();
    *at_++ = '"';
    *at_++ = ':';
    *at_++ = ' ';
  }
  // Before each element of a list.
  void element() { separate(); }

  void string(std::string_view s) {
    room(1);
    *at_++ = '"';
    for (const char ch : s) {
      room(6);
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 0x20 && c != '"' && c != '\\') {
        *at_++ = ch;
        continue;
      }
      *at_++ = '\\';
      switch (c) {
        case '"':
          *at_++ = '"';
          break;
        case '\\':
          *at_++ = '\\';
          break;
        case '\n':
          *at_++ = 'n';
          break;
        case '\r':
          *at_++ = 'r';
          break;
        case '\t':
          *at_++ = 't';
          break;
        default: {
          static constexpr char hex[] = "0123456789abcdef";
          const char escaped[] = {'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
          std::memcpy(at_, escaped, sizeof escaped);
          at_ += sizeof escaped;
        }
      }
    }
    room(1);
    *at_++ = '"';
  }

  template <typename T>
  void number(T value) {
    if (!std::isfinite(value)) {
      finite_ = false;
      return;
    }
    room(numberBound);
    char* const start = at_;
    at_ = std::to_chars(at_, at_ + numberBound, value).ptr;
    // A whole number keeps one decimal zero, as the rest of the files write it.
    if (std::find_if(start, at_, [](char c) { return c == '.' || c == 'e'; }) == at_) {
      *at_++ = '.';
      *at_++ = '0';
    }
  }

  // The text written, or none when a number was not finite.
  std::optional<std::string> finish() {
    flush();
    if (!finite_) return std::nullopt;
    return std::move(text_);
  }

 private:
  void open(char bracket) {
    room(1);
    *at_++ = bracket;
    empty_[++depth_] = true;
  }
  void close(char bracket) {
    const bool empty = empty_[depth_--];
    if (!empty) newline();
    room(1);
    *at_++ = bracket;
  }
  void separate() {
    if (!empty_[depth_]) {
      room(1);
      *at_++ = ',';
    }
    empty_[depth_] = false;
    newline();
  }
  void newline() {
    const size_t spaces = static_cast<size_t>(unit_ * (base_ + depth_));
    room(spaces + 1);
    *at_++ = '\n';
    std::memset(at_, ' ', spaces);
    at_ += spaces;
  }
  void room(size_t bytes) {
    if (static_cast<size_t>(buffer_ + sizeof buffer_ - at_) < bytes) flush();
  }
  void flush() {
    text_.append(buffer_, static_cast<size_t>(at_ - buffer_));
    at_ = buffer_;
  }

  const int unit_;
  const int base_;
  int depth_ = 0;
  bool empty_[maxDepth + 1] = {};  // per open container: nothing written into it yet
  std::string text_;
  char buffer_[4096];
  char* at_ = buffer_;
  bool finite_ = true;
};

void writePosition(MovementWriter& w, const TALVENPosition& p) {
  w.beginObject();
  w.key(keyframeKeys::x);
  w.number(p.x);
  w.key(keyframeKeys::y);
  w.number(p.y);
  w.key(keyframeKeys::z);
  w.number(p.z);
  w.endObject();
}

// Keys in sorted order, as the project files keep them.
void writeKeyframe(MovementWriter& w, const EditKeyframe& k, std::string_view interpolation) {
  w.beginObject();
  w.key(keyframeKeys::interpolation);
  w.string(interpolation);
  if (k.pitchShift) {
    w.key(keyframeKeys::pitchShift);
    w.number(*k.pitchShift);
  }
  if (k.position) {
    w.key(keyframeKeys::position);
    writePosition(w, *k.position);
  }
  w.key(keyframeKeys::time);
  w.number(k.time);
  if (k.volume) {
    w.key(keyframeKeys::volume);
    w.number(*k.volume);
  }
  w.endObject();
}

std::optional<std::string> movementsJSON(std::span<const EditMovement> movements, int indentUnit, int baseLevel) {
  // About 120 bytes per keyframe with a position and a volume, and a line with
  // its indentation per value.
  size_t keyframeCount = 0;
  for (const EditMovement& m : movements) keyframeCount += m.keyframes.size();
  const size_t perKeyframe = 128 + 10 * static_cast<size_t>(indentUnit * (baseLevel + 5));
  MovementWriter w(perKeyframe * keyframeCount + 64 * movements.size() + 2, indentUnit, baseLevel);
  w.beginArray();
  for (const EditMovement& m : movements) {
    w.element();
    w.beginObject();
    w.key(keyframeKeys::keyframes);
    w.beginArray();
    for (const EditKeyframe& k : m.keyframes) {
      w.element();
      writeKeyframe(w, k, m.interpolation);
    }
    w.endArray();
    w.key(keyframeKeys::trackId);
    w.string(m.trackId);
    w.endObject();
  }
  w.endArray();
  return w.finish();
}

}  // namespace

std::optional<std::string> prettyMovementsJSON(std::span<const EditMovement> movements, int level) {
  return movementsJSON(movements, 2, level);
}
