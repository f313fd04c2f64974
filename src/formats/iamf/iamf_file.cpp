/*
 * Cuts interleaved 24-bit PCM into IAMF temporal units and puts such units together again. The
 * writer collects frames in pending_ until a unit is full, splits it into one audio frame per
 * substream and writes it behind the descriptors, whose loudness fields finish() fills in later.
 * The reader walks the descriptors once in open(), then next() steps through the units from at_,
 * the position that rewind() resets and unitEnd() shows. Both sides share substreamRows(), so the
 * mapping between substreams and layout rows cannot drift apart.
 */
#include "formats/iamf/iamf_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// The unit type fills the upper five bits of the first byte, the three flag bits below stay clear,
// and the second byte says that no payload follows.
constexpr uint8_t kDelimiter[2] = {static_cast<uint8_t>(TALVENIAMFObuType::temporalDelimiter) << 3, 0};

bool fileFailWith(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Rows of substream k: a pair for the coupled ones, one row after them.
std::pair<int, int> substreamRows(const TALVENIAMFSubstreams& s, int k) {
  if (k < s.coupled) return {s.rows[static_cast<size_t>(2 * k)], s.rows[static_cast<size_t>(2 * k + 1)]};
  // The coupled substreams use up two rows each, so the index is 2 * coupled + (k - coupled),
  // which is coupled + k: with two pairs, substream 2 takes entry 4.
  return {s.rows[static_cast<size_t>(s.coupled + k)], -1};
}

bool isDescriptor(uint8_t type) {
  return type == static_cast<uint8_t>(TALVENIAMFObuType::sequenceHeader) ||
         type <= static_cast<uint8_t>(TALVENIAMFObuType::mixPresentation);
}

}  // namespace

// ---------------------------------------------------------------- writer

std::unique_ptr<TALVENIAMFWriter> TALVENIAMFWriter::create(const std::string& destination, std::string_view layoutKey,
                                                          int sampleRate, std::string* error) {
  const std::optional<TALVENIAMFLayout> layout = iamfLayout(layoutKey);
  if (!layout) {
    fileFailWith(error, "Layout " + std::string(layoutKey) + " wird nicht unterstuetzt");
    return nullptr;
  }
  PosixWriter out = PosixWriter::createBeside(destination);
  if (!out.valid()) {
    fileFailWith(error, std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<TALVENIAMFWriter> writer(new TALVENIAMFWriter(std::move(out)));
  writer->substreams_ = iamfSubstreams(layout->key);
  writer->channels_ = static_cast<int>(writer->substreams_.rows.size());
  writer->pending_.resize(frameLength * static_cast<size_t>(writer->channels_) * 3);
  // -70 and -144 hold the place of the loudness fields. The descriptors open the file, so the
  // offset given in loudnessAt_ is a file offset as well, which finish() relies on.
  const TALVENBytes descriptors = iamfDescriptors(*layout, sampleRate, frameLength, -70, -144, &writer->loudnessAt_);
  if (!writer->out_.write(descriptors.data(), descriptors.size())) {
    fileFailWith(error, std::strerror(errno));
    return nullptr;
  }
  return writer;
}

bool TALVENIAMFWriter::writeEncoded(const uint8_t* interleaved, size_t frames) {
  const size_t frameBytes = static_cast<size_t>(channels_) * 3;
  while (frames > 0) {
    // Fills the unit up to its end and no further: 1000 frames given to an empty writer make one
    // unit of 960 and leave 40 pending. writeUnit() resets pendingFrames_, so there is always room
    // here.
    const size_t n = std::min<size_t>(frames, frameLength - pendingFrames_);
    std::memcpy(pending_.data() + pendingFrames_ * frameBytes, interleaved, n * frameBytes);
    pendingFrames_ += n;
    interleaved += n * frameBytes;
    frames -= n;
    if (pendingFrames_ == frameLength && !writeUnit(0)) return false;
  }
  return true;
}

// Takes the whole of pending_, padding included, so a full unit must have been gathered or filled
// up with zeros before. The audio frames follow the delimiter in substream order, and each carries
// the same trim.
bool TALVENIAMFWriter::writeUnit(uint64_t trimEnd) {
  unit_.assign(std::begin(kDelimiter), std::end(kDelimiter));
  const size_t stride = static_cast<size_t>(channels_) * 3;
  for (int k = 0; k < substreams_.count(); ++k) {
    const auto [first, second] = substreamRows(substreams_, k);
    const size_t width = second >= 0 ? 2 : 1;
    frame_.resize(frameLength * width * 3);
    uint8_t* out = frame_.data();
    const uint8_t* in = pending_.data();
    for (size_t f = 0; f < frameLength; ++f, in += stride, out += 3 * width) {
      std::memcpy(out, in + 3 * first, 3);
      if (second >= 0) std::memcpy(out + 3, in + 3 * second, 3);
    }
    const auto type = static_cast<TALVENIAMFObuType>(static_cast<int>(TALVENIAMFObuType::audioFrameID0) + k);
    appendBytes(unit_, iamfObu(type, frame_, trimEnd > 0, trimEnd, 0));
  }
  pendingFrames_ = 0;
  return out_.write(unit_.data(), unit_.size());
}

bool TALVENIAMFWriter::finish(float lufs, float peakDB) {
  if (pendingFrames_ > 0) {
    const size_t frameBytes = static_cast<size_t>(channels_) * 3;
    // Samples of the previous unit may still lie behind the pending ones and are cleared. With 100
    // frames left the unit goes out with 860 to trim; when nothing is pending no extra unit is
    // written.
    std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrames_ * frameBytes), pending_.end(), 0);
    if (!writeUnit(frameLength - pendingFrames_)) return false;
  }
  const std::array<uint8_t, 2> loudness = iamfQ78(lufs), peak = iamfQ78(peakDB);
  // The commit runs only when both two-byte fields are patched, so a file with placeholder
  // loudness does not reach the destination.
  return out_.patch(loudnessAt_, loudness.data(), 2) && out_.patch(loudnessAt_ + 2, peak.data(), 2) && out_.commit();
}

// ---------------------------------------------------------------- reader

std::unique_ptr<TALVENIAMFReader> TALVENIAMFReader::open(const std::string& path, std::string* error) {
  std::unique_ptr<TALVENIAMFReader> reader(new TALVENIAMFReader());
  reader->file_ = PosixFile::openForReading(path);
  if (!reader->file_.valid()) {
    fileFailWith(error, std::string("nicht lesbar: ") + std::strerror(errno));
    return nullptr;
  }
  const uint64_t size = reader->file_.size();
  bool codec = false, element = false;
  uint64_t at = 0;
  for (bool first = true;; first = false) {
    if (at >= size) {
      fileFailWith(error, "keine Audiodaten");
      return nullptr;
    }
    std::array<uint8_t, 32> head{};
    const size_t got = static_cast<size_t>(std::min<uint64_t>(head.size(), size - at));
    if (!reader->file_.readFully(at, head.data(), got)) {
      fileFailWith(error, "Lesefehler");
      return nullptr;
    }
    const std::optional<TALVENIAMFObuHeader> h = readIAMFObuHeader(std::span(head.data(), got), error);
    if (!h) return nullptr;
    const bool sequence = h->type == static_cast<uint8_t>(TALVENIAMFObuType::sequenceHeader);
    // The first unit has to be a sequence header, and a later one may only be a redundant copy.
    if (first != sequence && (first || !h->redundant)) {
      fileFailWith(error, first ? "keine IAMF-Datei" : "zweiter Sequenz-Kopf");
      return nullptr;
    }
    if (h->headerBytes + h->payloadBytes > size - at) {
      fileFailWith(error, "Einheit bei Byte " + std::to_string(at) + " reicht ueber das Dateiende");
      return nullptr;
    }
    // The first unit that is no descriptor ends the walk, and its offset becomes firstUnit_. A
    // file that ends before one is refused above as having no audio.
    if (!isDescriptor(h->type)) break;
    const uint64_t end = at + h->headerBytes + h->payloadBytes;
    if (h->redundant) {
      at = end;
      continue;
    }
    std::vector<uint8_t> obu(static_cast<size_t>(end - at));
    if (!reader->file_.readFully(at, obu.data(), obu.size())) {
      fileFailWith(error, "Lesefehler");
      return nullptr;
    }
    const std::span payload(obu.data() + h->headerBytes, static_cast<size_t>(h->payloadBytes));
    if (sequence && (payload.size() < 6 || std::memcmp(payload.data(), "iamf", 4) != 0)) {
      fileFailWith(error, "keine IAMF-Datei");
      return nullptr;
    }
    if (h->type == static_cast<uint8_t>(TALVENIAMFObuType::codecConfig)) {
      if (codec) return fileFailWith(error, "mehrere Codec-Konfigurationen"), nullptr;
      if (!readIAMFCodecConfig(payload, reader->config_, error)) return nullptr;
      codec = true;
    } else if (h->type == static_cast<uint8_t>(TALVENIAMFObuType::audioElement)) {
      if (element) return fileFailWith(error, "mehrere Audio-Elemente"), nullptr;
      if (!readIAMFAudioElement(payload, reader->config_, error)) return nullptr;
      element = true;
    }
    // Mix presentations are kept here without being read; the movie writer copies these bytes into
    // its sample entry.
    appendBytes(reader->descriptors_, obu);
    at = end;
  }
  if (!codec || !element) {
    fileFailWith(error, "Codec-Konfiguration oder Audio-Element fehlt");
    return nullptr;
  }
  reader->firstUnit_ = reader->at_ = at;
  return reader;
}

int64_t TALVENIAMFReader::next(float* const* planes, std::string* error) {
  const uint64_t size = file_.size();
  const TALVENIAMFSubstreams& s = config_.substreams;
  const size_t length = config_.frameLength;
  std::array<bool, 18> filled{};
  int got = 0;
  uint64_t trimStart = 0, trimEnd = 0;
  unitStart_ = at_;
  while (at_ < size) {
    std::array<uint8_t, 32> head{};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(head.size(), size - at_));
    if (!file_.readFully(at_, head.data(), n)) return fileFailWith(error, "Lesefehler"), -1;
    const std::optional<TALVENIAMFObuHeader> h = readIAMFObuHeader(std::span(head.data(), n), error);
    if (!h) return -1;
    if (h->headerBytes + h->payloadBytes > size - at_)
      return fileFailWith(error, "Einheit bei Byte " + std::to_string(at_) + " reicht ueber das Dateiende"), -1;
    const uint64_t payloadAt = at_ + h->headerBytes, end = payloadAt + h->payloadBytes;
    const uint8_t type = h->type;
    if (type == static_cast<uint8_t>(TALVENIAMFObuType::temporalDelimiter)) {
      if (got > 0) return fileFailWith(error, "Zeitscheibe unvollstaendig"), -1;
      at_ = end;
      continue;
    }
    const bool implicit = type >= static_cast<uint8_t>(TALVENIAMFObuType::audioFrameID0) &&
                          type <= static_cast<uint8_t>(TALVENIAMFObuType::audioFrameID17);
    if (!implicit && type != static_cast<uint8_t>(TALVENIAMFObuType::audioFrame)) {
      if (isDescriptor(type) && !h->redundant)
        return fileFailWith(error, "neue Deskriptoren im Strom werden nicht unterstuetzt"), -1;
      at_ = end;  // parameter blocks, redundant copies and reserved units
      // Units skipped before the first audio frame fall out of the range that unitStart() reports;
      // a delimiter directly before that frame stays in, and scanSound() strips it.
      if (got == 0) unitStart_ = at_;
      continue;
    }
    size_t idBytes = 0;
    uint64_t id = type - static_cast<uint8_t>(TALVENIAMFObuType::audioFrameID0);
    if (!implicit) {
      std::array<uint8_t, 8> leb{};
      const size_t m = static_cast<size_t>(std::min<uint64_t>(leb.size(), h->payloadBytes));
      if (!file_.readFully(payloadAt, leb.data(), m)) return fileFailWith(error, "Lesefehler"), -1;
      const auto explicitId = readLeb128(std::span(leb.data(), m), idBytes);
      if (!explicitId) return fileFailWith(error, "Substream-ID abgeschnitten"), -1;
      id = *explicitId;
    }
    // The count is tested before filled is indexed, as an explicit id can be any number. A second
    // frame for the same substream within one unit is refused too.
    if (id >= static_cast<uint64_t>(s.count()) || filled[id]) return fileFailWith(error, "Substream " + std::to_string(id) + " unerwartet"), -1;
    const auto [first, second] = substreamRows(s, static_cast<int>(id));
    const size_t width = second >= 0 ? 2 : 1;
    // A single row of 960 samples needs 2880 bytes and a pair 5760, plus the bytes of an explicit
    // id.
    if (h->payloadBytes != idBytes + length * width * 3)
      return fileFailWith(error, "Rahmen von Substream " + std::to_string(id) + " hat falsche Laenge"), -1;
    if (got == 0) {
      trimStart = h->trimStart;
      trimEnd = h->trimEnd;
    }
    if (planes) {
      payload_.resize(length * width * 3);
      if (!file_.readFully(payloadAt + idBytes, payload_.data(), payload_.size())) return fileFailWith(error, "Lesefehler"), -1;
      const uint8_t* b = payload_.data();
      for (size_t f = 0; f < length; ++f)
        for (size_t c = 0; c < width; ++c, b += 3) {
          const int32_t v = readLE24(b);
          planes[c == 0 ? first : second][f] = static_cast<float>(v) / 8388608.0f;
        }
    }
    filled[id] = true;
    at_ = end;
    // A unit is complete once every substream has come, not when the next delimiter appears.
    if (++got < s.count()) continue;
    // Must come before the subtraction, which is unsigned and would wrap.
    if (trimStart + trimEnd > length) return fileFailWith(error, "Trimmung laenger als der Rahmen"), -1;
    const auto frames = static_cast<int64_t>(length - trimStart - trimEnd);
    // Source and target can overlap, hence memmove: a trim of 100 at the start alone moves samples
    // 100 to 959 down to 0, and 860 remain.
    if (planes && trimStart > 0)
      for (int c = 0; c < channels(); ++c) std::memmove(planes[c], planes[c] + trimStart, static_cast<size_t>(frames) * sizeof(float));
    return frames;
  }
  if (got > 0) return fileFailWith(error, "Datei endet mitten in einer Zeitscheibe"), -1;
  return 0;
}

int64_t TALVENIAMFReader::countFrames(std::string* error) {
  // Starts over whatever was read before and leaves the reader at the first unit again; after a
  // failure it stays where the walk stopped.
  rewind();
  int64_t total = 0;
  for (;;) {
    const int64_t n = next(nullptr, error);
    if (n < 0) return -1;
    // A unit trimmed to nothing also gives 0, so the position decides whether the file is over.
    if (n == 0 && at_ >= file_.size()) break;
    total += n;
  }
  rewind();
  return total;
}
