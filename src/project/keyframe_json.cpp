#include "project/keyframe_json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Longest text of one shortest double or float.
constexpr size_t numberBound = 32;

// Collects the text in a small buffer of its own and hands it to the result in
// pieces. Written by hand rather than through a JSON tree or one string append
// per token: the live push serialises every keyframe of the project after each
// pause in editing, and half a million small objects or appends cost more than
// the debounce leaves.
class CompactWriter {
 public:
  explicit CompactWriter(size_t expectedSize) { text_.reserve(expectedSize); }

  template <size_t N>
  void raw(const char (&literal)[N]) {
    room(N);
    std::memcpy(at_, literal, N - 1);
    at_ += N - 1;
  }

  // Our own key constants: nothing to escape.
  void key(std::string_view name) {
    room(name.size() + 3);
    *at_++ = '"';
    std::memcpy(at_, name.data(), name.size());
    at_ += name.size();
    *at_++ = '"';
    *at_++ = ':';
  }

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
    at_ = std::to_chars(at_, at_ + numberBound, value).ptr;
  }

  // The text written, or none when a number was not finite.
  std::optional<std::string> finish() {
    flush();
    if (!finite_) return std::nullopt;
    return std::move(text_);
  }

 private:
  void room(size_t bytes) {
    if (static_cast<size_t>(buffer_ + sizeof buffer_ - at_) < bytes) flush();
  }
  void flush() {
    text_.append(buffer_, static_cast<size_t>(at_ - buffer_));
    at_ = buffer_;
  }

  std::string text_;
  char buffer_[4096];
  char* at_ = buffer_;
  bool finite_ = true;
};

void writeKeyframe(CompactWriter& w, const EditKeyframe& k, std::string_view interpolation) {
  w.raw("{");
  w.key(keyframeKeys::time);
  w.number(k.time);
  w.raw(",");
  w.key(keyframeKeys::interpolation);
  w.string(interpolation);
  if (k.position) {
    w.raw(",");
    w.key(keyframeKeys::position);
    w.raw("{");
    w.key(keyframeKeys::x);
    w.number(k.position->x);
    w.raw(",");
    w.key(keyframeKeys::y);
    w.number(k.position->y);
    w.raw(",");
    w.key(keyframeKeys::z);
    w.number(k.position->z);
    w.raw("}");
  }
  if (k.volume) {
    w.raw(",");
    w.key(keyframeKeys::volume);
    w.number(*k.volume);
  }
  if (k.pitchShift) {
    w.raw(",");
    w.key(keyframeKeys::pitchShift);
    w.number(*k.pitchShift);
  }
  w.raw("}");
}

}  // namespace

std::optional<std::string> compactMovementsJSON(std::span<const EditMovement> movements) {
  // About 120 bytes per keyframe with a position and a volume.
  size_t keyframeCount = 0;
  for (const EditMovement& m : movements) keyframeCount += m.keyframes.size();
  CompactWriter w(128 * keyframeCount + 64 * movements.size() + 2);
  w.raw("[");
  for (size_t i = 0; i < movements.size(); ++i) {
    const EditMovement& m = movements[i];
    if (i > 0) w.raw(",");
    w.raw("{");
    w.key(keyframeKeys::trackId);
    w.string(m.trackId);
    w.raw(",");
    w.key(keyframeKeys::keyframes);
    w.raw("[");
    for (size_t j = 0; j < m.keyframes.size(); ++j) {
      if (j > 0) w.raw(",");
      writeKeyframe(w, m.keyframes[j], m.interpolation);
    }
    w.raw("]}");
  }
  w.raw("]");
  return w.finish();
}
