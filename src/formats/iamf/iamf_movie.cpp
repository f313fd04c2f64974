/*
 * Packs an IAMF file as the sound track of an MP4 file, with the picture of a movie beside it when
 * one is given. Both tracks are first scanned into Track tables of sizes and times; from these
 * interleaved() fixes the order of the samples, writeIAMFMovie() works out their offsets, and
 * headerBoxes() writes the tables. The media data is then copied in a second pass that must follow
 * the same order. The header can stand before the media only because both passes see the same
 * samples.
 */
#include "formats/iamf/iamf_movie.h"

#include "core/jobs.h"
#include "core/log.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/iso_boxes.h"
#include "formats/iamf/work_folder.h"
#include "formats/video/movie_output.h"
#include "formats/video/picture_reencoder.h"
#include "tlvd/posix_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The movie's time scale: whole milliseconds, the unit of the delay.
constexpr uint32_t kMovieTimescale = 1000;

bool movieFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, "MP4Box: " + line);
  return false;
}

bool movieCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

std::string movieFileName(const std::string& path) { return fs::path(path).filename().string(); }

// A track's samples in decode order with what its sample tables say of them.
struct Track {
  // Durations, composition offsets and mediaDuration run on this scale, while the segment
  // durations in edits run on kMovieTimescale.
  uint32_t timescale = 0;
  std::vector<uint32_t> sizes, durations;
  std::vector<int64_t> compositionOffsets;  // picture only
  std::vector<uint32_t> syncSamples;        // picture only, numbered from 1
  std::vector<uint64_t> sourceAt;           // sound only: where each sample lies in the IAMF file
  std::vector<uint64_t> outputAt;           // where each sample lies in the new file
  std::vector<std::pair<uint64_t, int64_t>> edits;  // segment duration (movie scale), media time (−1: empty)
  uint64_t mediaDuration = 0;
  std::array<uint32_t, 9> matrix{0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};  // the picture's turn

  // Counts an empty edit too, so a sound of 2000 ms behind a delay of 500 ms lasts 2500.
  uint64_t movieDuration() const {
    return std::accumulate(edits.begin(), edits.end(), uint64_t{0},
                           [](uint64_t sum, const auto& edit) { return sum + edit.first; });
  }
  // Rounds to the nearest millisecond: 48100 samples at 48000 Hz become 1002.
  uint64_t toMovie(uint64_t media) const {
    return static_cast<uint64_t>(av_rescale(static_cast<int64_t>(media), kMovieTimescale, timescale));
  }
};

// The movie's picture stream, opened through libavformat's demuxer.
struct Picture {
  AVFormatContext* format = nullptr;
  int stream = -1;
  // The context belongs to this object, so a copy would close it twice; parameters() points into
  // it and is valid only while the object lives.
  ~Picture() { avformat_close_input(&format); }

  bool open(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0 ||
        avformat_find_stream_info(format, nullptr) < 0)
      return false;
    stream = firstPictureStream(format);
    return stream >= 0;
  }
  const AVCodecParameters* parameters() const { return format->streams[stream]->codecpar; }
  // The next packet of the picture stream; false at the end or on an error (in *code).
  bool next(AVPacket* packet, int* code) {
    for (;;) {
      // Each read replaces the packet's data, so the last reference is dropped first; packets of
      // other streams are passed over the same way.
      av_packet_unref(packet);
      *code = av_read_frame(format, packet);
      if (*code < 0) return false;
      if (packet->stream_index == stream) return true;
    }
  }
};

struct PacketScope {
  AVPacket* packet = av_packet_alloc();
  ~PacketScope() { av_packet_free(&packet); }
};

// The picture's samples: H.264 packets with their times on the stream's scale
// (or 1/90000 when that scale is not a whole fraction of a second).
bool scanPicture(const std::string& movie, Track& track, std::string* error) {
  Picture picture;
  if (!picture.open(movie)) return (*error = "keine Bildspur in " + movieFileName(movie)), false;
  const AVCodecParameters* p = picture.parameters();
  // An avcC record begins with version 1, while a raw H.264 byte stream begins with a zero byte;
  // pictureEntry() copies the record unchanged, so it has to be in this form already.
  if (p->extradata_size < 7 || p->extradata[0] != 1)
    return (*error = "H.264 ohne avcC-Konfiguration in " + movieFileName(movie)), false;
  const AVStream* stream = picture.format->streams[picture.stream];
  size_t matrixBytes = 0;
  // FFmpeg keeps the display matrix in the layout of the track header's.
  if (const uint8_t* turn = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &matrixBytes);
      turn && matrixBytes >= 36)
    std::memcpy(track.matrix.data(), turn, 36);
  const AVRational from = stream->time_base;
  // A time base of 1/12800 is kept exactly. One of 1001/30000 goes to 1/90000, where each tick
  // becomes 3003.
  const AVRational to{1, from.num == 1 ? from.den : 90000};
  track.timescale = static_cast<uint32_t>(to.den);
  PacketScope scope;
  std::vector<int64_t> decode;
  int64_t lastDuration = 0;
  int code = 0;
  while (picture.next(scope.packet, &code)) {
    const AVPacket* packet = scope.packet;
    // Either time may be missing and is then taken from the other; with both missing the packet
    // has no place in the tables.
    const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : dts;
    if (dts == AV_NOPTS_VALUE || packet->size <= 0) return (*error = "Bildspur ohne Zeitstempel"), false;
    decode.push_back(av_rescale_q(dts, from, to));
    track.compositionOffsets.push_back(av_rescale_q(pts, from, to) - decode.back());
    track.sizes.push_back(static_cast<uint32_t>(packet->size));
    if (packet->flags & AV_PKT_FLAG_KEY) track.syncSamples.push_back(static_cast<uint32_t>(track.sizes.size()));
    lastDuration = av_rescale_q(packet->duration, from, to);
  }
  // next() also stops on a read error, so only the end-of-file code means that the scan is
  // complete.
  if (code != AVERROR_EOF) return (*error = "Bildspur nicht lesbar"), false;
  if (decode.empty()) return (*error = "keine Bilder in " + movieFileName(movie)), false;
  // The file stores the gaps between decode times, not the times themselves. A gap of zero or less
  // would break the order, and one above 32 bits does not fit the table.
  for (size_t i = 0; i + 1 < decode.size(); ++i) {
    const int64_t step = decode[i + 1] - decode[i];
    if (step <= 0 || step > UINT32_MAX) return (*error = "Zeitstempel der Bildspur nicht aufsteigend"), false;
    track.durations.push_back(static_cast<uint32_t>(step));
  }
  // The last sample has no successor to measure against, so its packet's own duration is used,
  // failing that the duration of the sample before, and 1 for a lone picture.
  if (lastDuration <= 0) lastDuration = track.durations.empty() ? 1 : track.durations.back();
  track.durations.push_back(static_cast<uint32_t>(std::min<int64_t>(lastDuration, UINT32_MAX)));
  for (uint32_t d : track.durations) track.mediaDuration += d;
  // The presentation begins with the earliest composition time.
  int64_t first = INT64_MAX;
  // Decode times are taken relative to the first because the table starts at 0. With steps of 512
  // and offsets of 1024, 1536 and 512 the samples show at 1024, 2048 and 1536, so the edit starts
  // at 1024 and the picture appears without a gap.
  for (size_t i = 0; i < decode.size(); ++i) first = std::min(first, decode[i] - decode[0] + track.compositionOffsets[i]);
  track.edits.push_back({track.toMovie(track.mediaDuration), first});
  return true;
}

// The sound's samples: each temporal unit of the IAMF file without its
// delimiter, lasting the frames it holds after trimming.
bool scanSound(TALVENIAMFReader& reader, const PosixFile& file, Track& track, std::string* error) {
  track.timescale = static_cast<uint32_t>(reader.config().sampleRate);
  for (;;) {
    const int64_t frames = reader.next(nullptr, error);
    if (frames < 0) return false;
    // Both tests are needed: a unit trimmed to nothing gives 0 frames but has bytes, and it stays
    // as a sample of duration 0.
    if (frames == 0 && reader.unitStart() >= reader.unitEnd()) break;
    uint64_t start = reader.unitStart();
    std::array<uint8_t, 32> head{};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(head.size(), reader.unitEnd() - start));
    if (!file.readFully(start, head.data(), n)) return (*error = "Lesefehler"), false;
    if (const auto h = readIAMFObuHeader(std::span(head.data(), n), error);
        h && h->type == static_cast<uint8_t>(TALVENIAMFObuType::temporalDelimiter))
      start += h->headerBytes + h->payloadBytes;
    track.sourceAt.push_back(start);
    track.sizes.push_back(static_cast<uint32_t>(reader.unitEnd() - start));
    track.durations.push_back(static_cast<uint32_t>(frames));
    track.mediaDuration += static_cast<uint64_t>(frames);
  }
  if (track.sizes.empty()) return (*error = "keine Zeitscheiben"), false;
  return true;
}

// The sound's edit list: an empty edit of a positive delay before the whole
// sound, or the sound from the skipped milliseconds on; false when the skip
// leaves nothing.
bool placeSound(Track& track, long long delayMs) {
  const uint64_t length = track.toMovie(track.mediaDuration);
  if (delayMs > 0) {
    track.edits = {{static_cast<uint64_t>(delayMs), -1}, {length, 0}};
  } else if (delayMs < 0) {
    const uint64_t skip = static_cast<uint64_t>(-delayMs);
    if (skip >= length) return false;
    // The segment lasts milliseconds but the media time counts samples: skipping 250 ms of a 2000
    // ms sound at 48000 Hz gives a segment of 1750 that starts at 12000.
    track.edits = {{length - skip, av_rescale(static_cast<int64_t>(skip), track.timescale, kMovieTimescale)}};
  } else {
    track.edits = {{length, 0}};
  }
  return true;
}

// Run-length pairs of a sequence: (count, value).
template <typename T>
std::vector<std::pair<uint32_t, T>> runs(const std::vector<T>& values) {
  std::vector<std::pair<uint32_t, T>> out;
  // Durations of 512, 512, 512 and 500 become (3, 512) and (1, 500); an empty input gives no
  // pairs.
  for (const T& v : values) {
    if (!out.empty() && out.back().second == v) ++out.back().first;
    else out.push_back({1, v});
  }
  return out;
}

void sampleTables(TALVENBoxWriter& w, const Track& track, bool picture) {
  const size_t stts = w.openFull("stts", 0, 0);
  const auto durations = runs(track.durations);
  w.u32(durations.size());
  for (const auto& [count, delta] : durations) w.u32(count), w.u32(delta);
  w.close(stts);
  // The table is left out when each picture shows at its decode time.
  if (picture && std::any_of(track.compositionOffsets.begin(), track.compositionOffsets.end(),
                             [](int64_t v) { return v != 0; })) {
    const bool negative = std::any_of(track.compositionOffsets.begin(), track.compositionOffsets.end(),
                                      [](int64_t v) { return v < 0; });
    const size_t ctts = w.openFull("ctts", negative ? 1 : 0, 0);
    const auto offsets = runs(track.compositionOffsets);
    w.u32(offsets.size());
    // Version 1 of the box reads these 32 bits as signed, so -512 is stored as 0xFFFFFE00.
    for (const auto& [count, offset] : offsets) w.u32(count), w.u32(static_cast<uint32_t>(offset));
    w.close(ctts);
  }
  if (picture) {
    const size_t stss = w.openFull("stss", 0, 0);
    w.u32(track.syncSamples.size());
    for (uint32_t n : track.syncSamples) w.u32(n);
    w.close(stss);
  }
  // One sample per chunk, so that both tracks interleave sample by sample.
  const size_t stsc = w.openFull("stsc", 0, 0);
  w.u32(1), w.u32(1), w.u32(1), w.u32(1);
  w.close(stsc);
  const size_t stsz = w.openFull("stsz", 0, 0);
  w.u32(0), w.u32(track.sizes.size());
  for (uint32_t size : track.sizes) w.u32(size);
  w.close(stsz);
  // Offsets are 64 bits wide whatever their value, so the header keeps its length when
  // writeIAMFMovie() fills in the final ones.
  const size_t co64 = w.openFull("co64", 0, 0);
  w.u32(track.outputAt.size());
  for (uint64_t at : track.outputAt) w.u64(at);
  w.close(co64);
}

// The sample entry of the picture: "avc1" with the movie's avcC.
void pictureEntry(TALVENBoxWriter& w, const AVCodecParameters& p) {
  const size_t entry = w.open("avc1");
  w.zeros(6), w.u16(1), w.zeros(16);
  w.u16(static_cast<uint64_t>(p.width)), w.u16(static_cast<uint64_t>(p.height));
  w.u32(0x00480000), w.u32(0x00480000), w.u32(0), w.u16(1), w.zeros(32), w.u16(0x18), w.u16(0xFFFF);
  const size_t avcC = w.open("avcC");
  w.append(p.extradata, static_cast<size_t>(p.extradata_size));
  w.close(avcC);
  w.close(entry);
}

// The sample entry of the sound: "iamf" holding the descriptor units in "iacb".
void soundEntry(TALVENBoxWriter& w, const TALVENIAMFReader& reader) {
  const size_t entry = w.open("iamf");
  const auto rate = static_cast<uint64_t>(reader.config().sampleRate);
  w.zeros(6), w.u16(1), w.zeros(8);
  w.u16(0), w.u16(16), w.u16(0), w.u16(0);  // channel count 0: the layout lies in the descriptors
  // The rate is 16.16 fixed point, so 96000 does not fit in the upper half and 0 is written; the
  // descriptors hold the true rate.
  w.u32(rate < 65536 ? rate << 16 : 0);
  const size_t iacb = w.open("iacb");
  w.u8(1);
  appendLeb128(w.bytes, reader.descriptors().size());
  w.append(reader.descriptors().data(), reader.descriptors().size());
  w.close(iacb);
  w.close(entry);
}

// Exactly one of picture and sound is given, and picture decides which branch is taken; without it
// sound is dereferenced. Nested boxes are closed in the reverse order of opening, so an outer box
// must not be closed before those inside it.
void trackBox(TALVENBoxWriter& w, const Track& track, uint32_t id, const AVCodecParameters* picture,
              const TALVENIAMFReader* sound) {
  const size_t trak = w.open("trak");
  const size_t tkhd = w.openFull("tkhd", 1, 3);  // enabled, in the movie
  // The track header counts on the movie scale, edits included; the media header below uses the
  // track's own scale and the bare media length.
  w.u64(0), w.u64(0), w.u32(id), w.u32(0), w.u64(track.movieDuration()), w.zeros(8);
  w.u16(0), w.u16(0), w.u16(picture ? 0 : 0x0100), w.u16(0);
  for (uint32_t v : track.matrix) w.u32(v);
  w.u32(picture ? static_cast<uint64_t>(picture->width) << 16 : 0);
  w.u32(picture ? static_cast<uint64_t>(picture->height) << 16 : 0);
  w.close(tkhd);
  const size_t edts = w.open("edts");
  const size_t elst = w.openFull("elst", 1, 0);
  w.u32(track.edits.size());
  // The cast turns -1 into all ones, which the signed 64-bit field reads as -1 again, the mark of
  // an empty edit.
  for (const auto& [duration, mediaTime] : track.edits) w.u64(duration), w.u64(static_cast<uint64_t>(mediaTime)), w.u16(1), w.u16(0);
  w.close(elst);
  w.close(edts);
  const size_t mdia = w.open("mdia");
  const size_t mdhd = w.openFull("mdhd", 1, 0);
  w.u64(0), w.u64(0), w.u32(track.timescale), w.u64(track.mediaDuration), w.u16(0x55C4), w.u16(0);  // "und"
  w.close(mdhd);
  const size_t hdlr = w.openFull("hdlr", 0, 0);
  const std::string_view name = picture ? "VideoHandler" : "SoundHandler";
  w.u32(0), w.fourCC(picture ? "vide" : "soun"), w.zeros(12);
  w.append(reinterpret_cast<const uint8_t*>(name.data()), name.size()), w.u8(0);
  w.close(hdlr);
  const size_t minf = w.open("minf");
  if (picture) {
    const size_t vmhd = w.openFull("vmhd", 0, 1);
    w.zeros(8);
    w.close(vmhd);
  } else {
    const size_t smhd = w.openFull("smhd", 0, 0);
    w.zeros(4);
    w.close(smhd);
  }
  const size_t dinf = w.open("dinf");
  const size_t dref = w.openFull("dref", 0, 0);
  w.u32(1);
  w.close(w.openFull("url ", 0, 1));  // the media lie in this file
  w.close(dref);
  w.close(dinf);
  const size_t stbl = w.open("stbl");
  const size_t stsd = w.openFull("stsd", 0, 0);
  w.u32(1);
  if (picture) pictureEntry(w, *picture);
  else soundEntry(w, *sound);
  w.close(stsd);
  sampleTables(w, track, picture != nullptr);
  w.close(stbl);
  w.close(minf);
  w.close(mdia);
  w.close(trak);
}

// Runs twice, the second time with the final offsets, so its length must depend on the number of
// entries and not on the values in outputAt.
TALVENBytes headerBoxes(const Track* picture, const AVCodecParameters* pictureParameters, const Track& sound,
                        const TALVENIAMFReader& reader) {
  TALVENBoxWriter w;
  const size_t ftyp = w.open("ftyp");
  w.fourCC("iso6"), w.u32(0);
  for (std::string_view brand : {"iso6", "mp41", "iamf"}) w.fourCC(brand);
  if (picture) w.fourCC("avc1");
  w.close(ftyp);
  const size_t moov = w.open("moov");
  const size_t mvhd = w.openFull("mvhd", 1, 0);
  const uint64_t duration = std::max(sound.movieDuration(), picture ? picture->movieDuration() : 0);
  w.u64(0), w.u64(0), w.u32(kMovieTimescale), w.u64(duration), w.u32(0x00010000), w.u16(0x0100), w.zeros(10);
  w.unitMatrix();
  // The next free track number: 3 after picture 1 and sound 2, or 2 after the sound alone.
  w.zeros(24), w.u32(picture ? 3 : 2);
  w.close(mvhd);
  if (picture) trackBox(w, *picture, 1, pictureParameters, nullptr);
  trackBox(w, sound, picture ? 2 : 1, nullptr, &reader);
  w.close(moov);
  return std::move(w.bytes);
}

// The order of the samples in the media data: by the time each begins, so that
// both tracks interleave. True entries are sound samples.
std::vector<std::pair<bool, size_t>> interleaved(const Track* picture, const Track& sound, long long delayMs) {
  std::vector<std::pair<bool, size_t>> order;
  size_t v = 0, a = 0;
  uint64_t vTime = 0, aTime = 0;
  // A negative delay puts the start below zero, so the skipped sound is placed ahead of the first
  // picture.
  const double soundStart = static_cast<double>(delayMs) / 1000.0;
  const size_t pictures = picture ? picture->sizes.size() : 0;
  // A used-up track counts as infinitely late, so the other one runs out alone. On a tie the sound
  // goes first: with 20 ms units and 40 ms pictures the order begins sound, picture, sound, sound,
  // picture. The order within a track is kept, which the second reading of the picture needs.
  while (v < pictures || a < sound.sizes.size()) {
    const double pictureAt = v < pictures ? static_cast<double>(vTime) / picture->timescale : INFINITY;
    const double soundAt = a < sound.sizes.size() ? soundStart + static_cast<double>(aTime) / sound.timescale : INFINITY;
    if (soundAt <= pictureAt) {
      order.push_back({true, a});
      aTime += sound.durations[a++];
    } else {
      order.push_back({false, v});
      vTime += picture->durations[v++];
    }
  }
  return order;
}

}  // namespace

bool isIAMFFile(const std::string& path) {
  const PosixFile file = PosixFile::openForReading(path);
  std::array<uint8_t, 32> head{};
  const size_t n = static_cast<size_t>(std::min<uint64_t>(head.size(), file.valid() ? file.size() : 0));
  if (n == 0 || !file.readFully(0, head.data(), n)) return false;
  std::string ignored;
  const auto h = readIAMFObuHeader(std::span(head.data(), n), &ignored);
  // The length test comes before the comparison, so the four letters are compared only when they
  // were read. Only the first unit is judged; TALVENIAMFReader::open() may still refuse the file.
  return h && h->type == static_cast<uint8_t>(TALVENIAMFObuType::sequenceHeader) && h->headerBytes + 4 <= n &&
         std::equal(head.begin() + static_cast<std::ptrdiff_t>(h->headerBytes),
                    head.begin() + static_cast<std::ptrdiff_t>(h->headerBytes) + 4, "iamf");
}

bool writeIAMFMovie(const std::string& iamf, const std::optional<std::string>& movie, const std::string& destination,
                    long long delayMs) {
  std::string error;
  const std::unique_ptr<TALVENIAMFReader> reader = TALVENIAMFReader::open(iamf, &error);
  if (!reader) return movieFail(movieFileName(iamf) + " nicht lesbar: " + error);
  // The reader gives out offsets but not the coded bytes, so a second handle on the same file
  // fetches them.
  const PosixFile source = PosixFile::openForReading(iamf);
  Track sound, picture;
  if (!source.valid() || !scanSound(*reader, source, sound, &error))
    return movieFail(movieFileName(iamf) + " nicht lesbar: " + error);
  if (!placeSound(sound, delayMs)) return movieFail("die Verzoegerung laesst keinen Ton uebrig");
  // A picture that is not H.264 is re-encoded first, into a working folder.
  std::optional<std::string> picturePath = movie;
  // Declared ahead of pictureInput and so destroyed after it: the re-encoded picture must exist
  // until the copy is done.
  std::optional<TALVENWorkFolder> work;
  if (movie) {
    Picture probe;
    if (!probe.open(*movie)) return movieFail("keine Bildspur in " + movieFileName(*movie));
    if (const AVCodecID codec = probe.parameters()->codec_id; codec != AV_CODEC_ID_H264) {
      work.emplace("mx_" + freshUUIDText().substr(0, 8));
      if (work->path().empty()) return movieFail("Arbeitsordner nicht anlegbar");
      picturePath = work->file("picture.mp4");
      if (!reencodePictureToMP4(*movie, *picturePath, &error)) {
        if (!error.empty()) movieFail("Bildformat " + std::string(avcodec_get_name(codec)) + " nicht umwandelbar: " + error);
        return false;  // cancelled when without a reason
      }
    }
  }
  Picture pictureInput;
  // scanPicture() reads its own demuxer to the end; pictureInput is opened afresh and so stands at
  // the start for the copy.
  if (movie && (!scanPicture(*picturePath, picture, &error) || !pictureInput.open(*picturePath))) return movieFail(error);
  if (movieCancelled()) return false;

  // Where each sample goes behind the 16-byte header of the media data.
  const std::vector<std::pair<bool, size_t>> order = interleaved(movie ? &picture : nullptr, sound, delayMs);
  sound.outputAt.resize(sound.sizes.size());
  picture.outputAt.resize(picture.sizes.size());
  uint64_t media = 0;
  for (const auto& [isSound, i] : order) {
    Track& track = isSound ? sound : picture;
    track.outputAt[i] = media;
    media += track.sizes[i];
  }
  const AVCodecParameters* parameters = movie ? pictureInput.parameters() : nullptr;
  // This first build, with offsets counted from the start of the samples, serves only to learn the
  // size. If the boxes come to 5000 bytes, the first sample lies at 5016.
  const uint64_t headerSize = headerBoxes(movie ? &picture : nullptr, parameters, sound, *reader).size() + 16;
  for (Track* track : {&sound, &picture})
    for (uint64_t& at : track->outputAt) at += headerSize;
  const TALVENBytes header = headerBoxes(movie ? &picture : nullptr, parameters, sound, *reader);

  PosixWriter out = PosixWriter::createBeside(destination);
  if (!out.valid()) return movieFail(movieFileName(destination) + " nicht anlegbar");
  TALVENBoxWriter mdat;
  // A size field of 1 says that the real size follows in 64 bits; using this form for small files
  // too is what fixes the header at 16 bytes.
  mdat.u32(1), mdat.fourCC("mdat"), mdat.u64(16 + media);
  if (!out.write(header.data(), header.size()) || !out.write(mdat.bytes.data(), mdat.bytes.size()))
    return movieFail("Schreibfehler");
  PacketScope scope;
  std::vector<uint8_t> unit;
  for (const auto& [isSound, i] : order) {
    if (movieCancelled()) return false;
    if (isSound) {
      unit.resize(sound.sizes[i]);
      if (!source.readFully(sound.sourceAt[i], unit.data(), unit.size())) return movieFail(movieFileName(iamf) + " nicht lesbar");
      if (!out.write(unit.data(), unit.size())) return movieFail("Schreibfehler");
      continue;
    }
    int code = 0;
    // Only the size is compared; a packet of another size would shift the samples after it away
    // from their stored offsets.
    if (!pictureInput.next(scope.packet, &code) || static_cast<uint32_t>(scope.packet->size) != picture.sizes[i])
      return movieFail("Bildspur beim zweiten Lesen anders");
    if (!out.write(scope.packet->data, static_cast<size_t>(scope.packet->size))) return movieFail("Schreibfehler");
  }
  // Each failure or cancel before this returns without a commit, so the new file takes the
  // destination's place only as a whole.
  if (!out.commit()) return movieFail("Verschieben fehlgeschlagen");
  return true;
}
