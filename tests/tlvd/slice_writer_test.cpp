// The slice writer: slices, blobs, fades, layers, snapshots and automation of a
// project; its failures; and the package packed from its output, judged by
// Info-ZIP, zipinfo and libarchive and read back through the package reader.
#include "core/jobs.h"
#include "platform/audio_file.h"
#include "support/float_wav.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/side_entries.h"
#include "tlvd/slice_writer.h"
#include "tlvd/stored_zip.h"
#include "tlvd/envelope.h"
#include "tlvd_fixture.h"
#include "analysis/opus_blob.h"

#include <gtest/gtest.h>

namespace slice_writer_test {

using namespace tlvdtest;
using nlohmann::json;

namespace {

// The file name follows from the id, so split("x", ...) refers to x.wav at the folder's root.
// Tests that write audio must use that same name; the layer and timeline checks need no file.
TLVTrackSplit split(const std::string& id, double duration, std::vector<TLVSegment> segments) {
  return {id, id + ".wav", duration, std::move(segments)};
}

// The blob's offset counts from payloadStart, not from the start of the record, so its first byte
// lies at payloadStart + blob.off. The record is a copy and outlives the buffer it was read into.
struct Blob {
  TLVSliceBlob blob;
  std::vector<uint8_t> record;
  size_t payloadStart;
};

// The blob of an object in a slice of the folder package, with its record.
std::optional<Blob> blobOf(const TLVDelivery& d, size_t slice, const std::string& objId) {
  // at() throws for a slice number past the index, while an unreadable record further down gives
  // nullopt.
  const TLVIndexEntry& e = d.entries.at(slice);
  const auto bytes = readSliceBytes(d, e.index, e.off, e.len, -1);
  if (!bytes) return std::nullopt;
  const auto parsed = parseSliceHeader(bytes->span());
  if (!parsed) return std::nullopt;
  // An object without a blob in this slice ends in nullopt, the same answer as an unreadable
  // record, so callers assert before they dereference.
  for (const TLVSliceBlob& b : parsed->meta.blobs)
    if (b.objId == objId) return Blob{b, {bytes->span().begin(), bytes->span().end()}, parsed->payloadStart};
  return std::nullopt;
}

std::vector<float> pcm24(const Blob& b) {
  // A sample takes three bytes: a blob of 576000 bytes gives 192000 frames, the 4 s of a full
  // slice at 48 kHz.
  std::vector<float> out(static_cast<size_t>(b.blob.len / 3));
  decodePCM24Blob(out.data(), out.size(), b.record, b.payloadStart + static_cast<size_t>(b.blob.off));
  return out;
}

// Finds and parses the JSON by hand rather than through parseSliceHeader, so the header checks
// don't depend on that parser. The slice must have a readable record, because the bytes are used
// without a test.
json headerOf(const TLVDelivery& d, size_t slice) {
  const TLVIndexEntry& e = d.entries.at(slice);
  const auto bytes = readSliceBytes(d, e.index, e.off, e.len, -1);
  // The head is 12 bytes: "TLVS" at 0, a 16-bit version at 4, 16 zero bits at 6 and the JSON's
  // length at 8. The JSON itself starts at 12.
  const uint32_t n = tlvd::getU32(bytes->data() + 8);
  return json::parse(bytes->data() + 12, bytes->data() + 12 + n);
}

// A project of two tracks: "a", an object sounding from 2 s to 9 s, with a spread
// and keyframes; "bed", sounding throughout its 9.5 s.
struct Project {
  std::string folder;
  std::vector<float> a, bed;
  std::vector<TLVTrackSplit> splits;
};

Project twoTrackProject(const std::string& name) {
  Project p;
  p.folder = freshFolder(name);
  // At 4 s and 8 s a tone of 440.3 Hz has run 1761.2 and 3522.4 cycles, so neither slice boundary
  // falls on a zero crossing. With a whole number of hertz the sample there would be zero, and the
  // check for an unfaded blob start would fail.
  p.a = toneBetween(9.5, 2.0, 9.0, 440.3, 0.4f);
  p.bed = toneBetween(9.5, 0.0, 9.5, 220, 0.3f);
  testenv::writeFloatWav(p.folder + "/tracks/a.wav", {p.a});
  // Both channels hold the same samples, so their mean is p.bed itself and the test can compare
  // with it directly.
  testenv::writeFloatWav(p.folder + "/tracks/bed.wav", {p.bed, p.bed});
  json a = trackJSON("a", "tracks/a.wav");
  a["spread"] = 0.25;
  // Differs from the first keyframe's position on purpose: the snapshot of slice 0 must show (0,
  // 0, 2), which proves that it comes from the keyframe and not from here.
  a["initial_position"] = {{"x", 1}, {"y", 0}, {"z", 0}};
  json bed = trackJSON("bed", "tracks/bed.wav", "bed");
  bed["bed_label"] = "L";
  // One keyframe sits exactly on a slice boundary, one lies inside slice 1 with a volume, and one
  // carries just a bpm, which must give no automation point.
  const json moves = json::array({{{"track_id", "a"},
                                   {"keyframes", json::array({{{"time", 4.0}, {"position", {{"x", 0}, {"y", 0}, {"z", 2}}}},
                                                              {{"time", 5.5}, {"volume", 0.5}},
                                                              {{"time", 6.0}, {"bpm", 120}}})}}});
  writeSpatial(p.folder, json::array({a, bed}), moves);
  // The version turns up again in the player info line that the package test expects.
  writeFile(p.folder + "/manifest.json", json{{"audio", json::object()}, {"tlv_version", "1.0"}}.dump());
  p.splits = {{"a", "tracks/a.wav", 9.5, {{2.0, 9.0, -10}}}, {"bed", "tracks/bed.wav", 9.5, {{0.0, 9.5, -12}}}};
  return p;
}

}  // namespace

TEST(SliceWriter, SlicesBlobsLayersAndMotion) {
  const Project p = twoTrackProject("writer-slices");
  TLVDeliveryConfig config;
  config.codec = "pcm24";
  std::vector<std::pair<int64_t, int64_t>> progress;
  const TLVDeliveryWriteResult r =
      writeDeliverySlices(p.folder, p.splits, config, [&](int64_t done, int64_t total) { progress.emplace_back(done, total); });
  ASSERT_EQ(r.error, "");
  // The timeline of 9.5 s is cut every 4 s, into slices of 4, 4 and 1.5 s.
  EXPECT_EQ(r.slices, 3);
  // Progress is reported once per finished slice, with the total already known at the first call.
  EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(r.bytes, static_cast<int64_t>(fs::file_size(p.folder + "/slices/data.tlvd")));
  EXPECT_EQ(fs::file_size(p.folder + "/slices/envelope.bin"), 2812u);

  const auto d = openDelivery(p.folder);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->duration, 4.0);
  EXPECT_EQ(d->count, 3);
  // Records lie back to back: each offset is the sum of the lengths before it, and the final sum
  // must equal the size of the data file, so no gap or tail can hide.
  int64_t off = 0;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d->entries[i].tStart, 4.0 * static_cast<double>(i));
    EXPECT_EQ(d->entries[i].off, off);
    off += d->entries[i].len;
  }
  EXPECT_EQ(off, r.bytes);

  // Slice headers: nine keys; bed (layer 0) before the object (layer 1).
  const json h0 = headerOf(*d, 0);
  EXPECT_EQ(h0.size(), 9u);
  EXPECT_EQ(h0["sr"], 48000);
  EXPECT_EQ(h0["codec"], "pcm24");
  EXPECT_EQ(h0["layers"], json::array({1, 2}));
  EXPECT_EQ(h0["blobs"][0]["o"], "bed");
  EXPECT_EQ(h0["blobs"][1]["o"], "a");
  EXPECT_EQ(h0["snap"]["a"]["sp"], 0.25);
  // The bed has no spread in spatial.json, and the snapshot leaves the key out instead of writing
  // a default.
  EXPECT_FALSE(h0["snap"]["bed"].contains("sp"));
  EXPECT_EQ(h0["snap"]["a"]["p"], json::array({0.0, 0.0, 2.0}));  // the first keyframe holds before it
  EXPECT_EQ(h0["auto"], json::array());  // the keyframe at 4.0 s is slice 1's snapshot, not an automation point
  const json h1 = headerOf(*d, 1);
  EXPECT_EQ(h1["snap"]["a"]["p"], json::array({0.0, 0.0, 2.0}));
  // Automation times count from the slice's start: 5.5 s on the timeline is 1.5 s into slice 1.
  // The bpm keyframe at 6.0 s adds nothing to the list.
  EXPECT_EQ(h1["auto"], json::array({{{"o", "a"}, {"t", 1.5}, {"g", 0.5}}}));
  const json h2 = headerOf(*d, 2);
  EXPECT_DOUBLE_EQ(h2["d"].get<double>(), 1.5);
  const json bedBlob = h0["blobs"][0];
  // l0 is the length of the record's front part that holds layer 0: the 12-byte head, the JSON and
  // the bed's blob. The sum works because dumping the parsed JSON gives as many bytes as the
  // writer stored, so a change of number format or spacing in the header would break it.
  EXPECT_EQ(d->entries[0].l0, 12 + static_cast<int64_t>(h0.dump().size()) + bedBlob["len"].get<int64_t>());

  // The object's blobs: 2.0–4.0 with a fade-in, 0–4 plain, 0–1.0 with a fade-out.
  struct Expect {
    size_t slice;
    // Seconds from the slice's own start, not from the start of the timeline.
    double in, out;
    bool fadeIn, fadeOut;
  };
  const int64_t fade = 384;  // 8 ms at 48 kHz
  for (const Expect& e : {Expect{0, 2.0, 4.0, true, false}, Expect{1, 0.0, 4.0, false, false},
                          Expect{2, 0.0, 1.0, false, true}}) {
    SCOPED_TRACE(e.slice);
    const auto b = blobOf(*d, e.slice, "a");
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->blob.inSec, e.in);
    EXPECT_DOUBLE_EQ(b->blob.outSec, e.out);
    EXPECT_EQ(b->blob.layer, 1);
    const std::vector<float> got = pcm24(*b);
    // The blob's first frame in the source: slice 0 gives (0 + 2.0) * 48000 = 96000, slice 1 gives
    // 192000 and slice 2 gives 384000.
    const auto first = static_cast<size_t>((4.0 * static_cast<double>(e.slice) + e.in) * 48000);
    ASSERT_EQ(got.size(), static_cast<size_t>((e.out - e.in) * 48000));
    float worst = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      double g = 1;
      const auto ki = static_cast<int64_t>(k), n = static_cast<int64_t>(got.size());
      // Dividing by 383 makes frame 0 exactly 0 and frame 383 exactly 1, so the fade joins the
      // plain samples without a step.
      if (e.fadeIn && ki < fade) g = static_cast<double>(ki) / (fade - 1);
      // The mirror image: in slice 2, with 48000 frames, the gain is 1 at frame 47616 and 0 at the
      // last frame, 47999.
      if (e.fadeOut && ki >= n - fade) g = 1.0 - static_cast<double>(ki - (n - fade)) / (fade - 1);
      worst = std::max(worst, std::fabs(got[k] - static_cast<float>(p.a[first + k] * g)));
    }
    // Half a step of 24-bit quantisation, plus a little room for float rounding. A gain that is
    // off by one fade frame would exceed it.
    EXPECT_LE(worst, 0.5f / 8388607.0f + 1e-7f);
    // Exact comparison with zero in both directions: a faded end must be silent, and an end made
    // by a slice boundary must not be, or playback would dip at each join.
    EXPECT_EQ(got.front() == 0.0f, e.fadeIn);
    EXPECT_EQ(got.back() == 0.0f, e.fadeOut);
  }
  // The bed's two channels are folded to their mean, no fades inside the run.
  const auto bed = blobOf(*d, 1, "bed");
  ASSERT_TRUE(bed);
  EXPECT_EQ(bed->blob.layer, 0);
  EXPECT_NEAR(pcm24(*bed)[1000], p.bed[4 * 48000 + 1000], 1e-6);
}

TEST(SliceWriter, SegmentsSharingASliceAndFailures) {
  const std::string folder = freshFolder("writer-edges");
  testenv::writeFloatWav(folder + "/x.wav", {toneBetween(8, 0, 8)});
  writeSpatial(folder, json::array({trackJSON("x", "x.wav")}));
  TLVDeliveryConfig config;
  config.codec = "pcm16";
  // With 4 s slices the first two segments fall into slice 0, and the third, from 5 s to 6 s,
  // becomes 1 s to 2 s of slice 1.
  auto r = writeDeliverySlices(folder, {split("x", 8, {{0.5, 1.0, -6}, {2.0, 3.0, -6}, {5.0, 6.0, -6}})}, config);
  ASSERT_EQ(r.error, "");
  const auto d = openDelivery(folder);
  ASSERT_TRUE(d);
  const auto b = blobOf(*d, 0, "x");
  ASSERT_TRUE(b);
  // Both segments inside slice 0 are kept in its one blob; the third is in slice 1.
  EXPECT_DOUBLE_EQ(b->blob.inSec, 0.5);
  EXPECT_DOUBLE_EQ(b->blob.outSec, 3.0);
  const auto next = blobOf(*d, 1, "x");
  ASSERT_TRUE(next);
  EXPECT_DOUBLE_EQ(next->blob.inSec, 1.0);
  EXPECT_DOUBLE_EQ(next->blob.outSec, 2.0);

  // An unknown codec encodes nothing: every slice is an entry without a record.
  config.codec = "flac";
  r = writeDeliverySlices(folder, {split("x", 8, {{0.0, 8.0, -6}})}, config);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.bytes, 0);
  // This is not reported as an error, so a caller has to look at the byte count or the entry
  // lengths to notice that nothing was encoded.
  for (const json& e : r.index["list"]) {
    EXPECT_EQ(e["len"], 0);
    EXPECT_EQ(e["l0"], 0);
  }

  config.codec = "pcm16";
  // The preparation is a function so that it runs just before its own write. The first three cases
  // reuse one folder, and each changes the spatial.json that the case before it left behind.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<TLVTrackSplit> splits;
    const char* error;
  };
  const std::string other = freshFolder("writer-errors");
  // In the third case the path leads to audio that exists in the other test folder, so the refusal
  // comes from leaving the project folder and not from a missing file.
  const std::vector<Case> cases{
      {"no spatial.json", [&] { fs::remove(other + "/spatial.json"); }, {split("x", 8, {{0, 8, 0}})},
       "spatial.json nicht lesbar"},
      {"spatial.json broken", [&] { writeFile(other + "/spatial.json", std::string("{")); }, {}, "spatial.json nicht lesbar"},
      {"file outside the folder",
       [&] { writeSpatial(other, json::array({trackJSON("x", "../writer-edges/x.wav")})); }, {split("x", 8, {{0, 8, 0}})},
       "keine lesbaren Audiodateien"},
      {"no splits", [&] { writeSpatial(folder, json::array({trackJSON("x", "x.wav")})); }, {}, "Dauer 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // The case without splits needs a valid project, so that the zero duration is the one thing
    // left to fail on; it therefore runs in the first folder.
    EXPECT_EQ(writeDeliverySlices(std::string(c.name) == "no splits" ? folder : other, c.splits, config).error,
              c.error);
  }

  // A track cut short after it was split: the audio its segment promises is a
  // read error, never a shorter blob in a package that reports success.
  const std::string cut = freshFolder("writer-cut");
  testenv::writeFloatWav(cut + "/x.wav", {toneBetween(8, 0, 8)});
  // Halves the file but leaves its header as it was, so the header and the segment still promise 8
  // s while about 4 s of samples remain.
  fs::resize_file(cut + "/x.wav", fs::file_size(cut + "/x.wav") / 2);
  writeSpatial(cut, json::array({trackJSON("x", "x.wav")}));
  EXPECT_EQ(writeDeliverySlices(cut, {split("x", 8, {{0.0, 8.0, -6}})}, config).error, "Lesefehler: x.wav");
  EXPECT_FALSE(fs::exists(cut + "/slices/index.json"));

  // Cancelling stops before the next slice and leaves no index.
  fs::remove_all(folder + "/slices");
  int calls = 0;
  r = writeDeliverySlices(folder, {split("x", 8, {{0.0, 8.0, -6}})}, config, [&](int64_t, int64_t) {
    // The flag is raised in the report of slice 1 of 2, so the first record is already in the data
    // file when the writer stops.
    if (++calls == 1) jobCancelRequested = true;
  });
  // The flag is global to the process; left set, it would reach the tests that run later.
  jobCancelRequested = false;
  EXPECT_EQ(r.error, "abgebrochen");
  EXPECT_FALSE(fs::exists(folder + "/slices/index.json"));
  EXPECT_GT(fs::file_size(folder + "/slices/data.tlvd"), 0u);
}

// A track at 44.1 kHz is sliced at the package's 48 kHz: its blobs hold what
// sox's own resampler makes of it, and Opus (which takes 48 kHz) encodes it.
TEST(SliceWriter, ATrackAtAnotherRateIsConvertedTo48kHz) {
  const std::string folder = freshFolder("writer-44k");
  testenv::writeFloatWav(folder + "/x.wav", {toneBetween(5, 0, 5, 441, 0.5f, 44100)}, 44100);
  writeSpatial(folder, json::array({trackJSON("x", "x.wav")}));
  // The reference is written as 32-bit float, so the comparison measures the resampling and not a
  // second quantisation.
  testenv::commandOutput("sox '" + folder + "/x.wav' -e floating-point -b 32 '" + folder + "/ref.wav' rate -v 48000");
  auto reference = AudioFileReader::open(folder + "/ref.wav");
  ASSERT_TRUE(reference);
  std::vector<float> expected(static_cast<size_t>(reference->length()));
  float* plane = expected.data();
  ASSERT_EQ(reference->read(&plane, reference->length()), reference->length());

  TLVDeliveryConfig config;
  config.codec = "pcm24";
  ASSERT_EQ(writeDeliverySlices(folder, {split("x", 5, {{0.0, 5.0, -6}})}, config).error, "");
  const auto d = openDelivery(folder);
  ASSERT_TRUE(d);
  EXPECT_EQ(headerOf(*d, 0)["sr"], 48000);
  const auto b = blobOf(*d, 0, "x");
  ASSERT_TRUE(b);
  const std::vector<float> got = pcm24(*b);
  ASSERT_EQ(got.size(), 4u * 48000u);
  float worst = 0;
  // Skips the first 100 ms, because the blob fades in over its first 384 frames and the reference
  // does not.
  for (size_t i = 4800; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - expected[i]));
  EXPECT_LT(worst, 1e-3f);  // below -60 dB of full scale

  config.codec = "opus";
  const auto r = writeDeliverySlices(folder, {split("x", 5, {{0.0, 5.0, -6}})}, config);
  ASSERT_EQ(r.error, "");
  EXPECT_GT(r.bytes, 0);
  for (const json& e : r.index["list"]) EXPECT_GT(e["len"].get<int64_t>(), 0);
}

TEST(SliceWriter, LayersFadesAndTimelineEnd) {
  std::map<std::string, TALVENTrack> tracks;
  TALVENTrack essential;
  essential.essential = true;
  tracks["e"] = essential;
  const std::map<std::string, TLVTrackSplit> splits{{"dense", split("dense", 10, {{0, 9.5, 0}})},
                                                    {"sparse", split("sparse", 10, {{0, 5, 0}})},
                                                    {"e", split("e", 10, {{0, 1, 0}})}};
  // The share of the duration covered by segments decides: 9.5 of 10 s reaches 0.9, 5 of 10 s does
  // not. "e" covers just 1 s but is essential. An unknown id counts as a share of 0, which still
  // meets a threshold of 0.0.
  EXPECT_EQ(deliveryLayer("dense", tracks, splits, 0.9), 0);
  EXPECT_EQ(deliveryLayer("sparse", tracks, splits, 0.9), 1);
  EXPECT_EQ(deliveryLayer("e", tracks, splits, 0.9), 0);
  EXPECT_EQ(deliveryLayer("none", tracks, splits, 0.9), 1);
  EXPECT_EQ(deliveryLayer("none", tracks, splits, 0.0), 0);

  // The latest segment end counts, not the last in the list and not the duration: 9.5 + 2.0 =
  // 11.5. Without segments the duration of 10 stands in, and the negative offset does not shorten
  // it.
  EXPECT_EQ(trackTimelineEnd(split("dense", 10, {{0, 9.5, 0}, {1, 3, 0}}), {{"dense", 2.0}}), 11.5);
  EXPECT_EQ(trackTimelineEnd(split("dense", 10, {}), {{"dense", -3.0}}), 10.0);

  // Clip fades of 4 frames on a clip of 12: the fade-in reaches the curve's
  // value at half way on frame 2, the fade-out counts from the clip's end.
  TALVENTrack t;
  t.fadeIn = 4.0;
  t.fadeOut = 4.0;
  struct Curve {
    const char* name;
    float half, threeQuarters;
  };
  // Values at x = 0.5 and x = 0.75: x for linear, x² for exp, the square root for log and 3x² -
  // 2x³ for scurve. An unknown name falls back to linear.
  for (const Curve& c : {Curve{"linear", 0.5f, 0.75f}, Curve{"exp", 0.25f, 0.5625f},
                         Curve{"log", std::sqrt(0.5f), std::sqrt(0.75f)}, Curve{"scurve", 0.5f, 0.84375f},
                         Curve{"unknown", 0.5f, 0.75f}}) {
    SCOPED_TRACE(c.name);
    t.fadeInCurve = c.name;
    t.fadeOutCurve = c.name;
    std::vector<float> s(12, 1.0f);
    applyClipFades(s, 0, t, 12.0, 1.0);
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_FLOAT_EQ(s[2], c.half);
    EXPECT_EQ(s[5], 1.0f);
    EXPECT_FLOAT_EQ(s[10], 1.0f - c.half);
    // Frame 11 is three quarters through the fade that starts at frame 8, so linear leaves 0.25
    // there. Clip fades divide by the fade's length, unlike the edge fades below, which do reach
    // zero on their last frame.
    EXPECT_FLOAT_EQ(s[11], 1.0f - c.threeQuarters);
  }
  std::vector<float> e(5, 1.0f);
  applyEdgeFades(e, 1.0, 3.0, 3.0);
  // Two fades of three frames meet on the middle frame, which both leave at 1.
  EXPECT_EQ(e, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f, 0.0f}));
}

TEST(SliceWriter, OpusBlobsWithPreRoll) {
  const std::string folder = freshFolder("writer-opus");
  const std::vector<float> tone = toneBetween(6, 0, 6, 330, 0.4f);
  testenv::writeFloatWav(folder + "/o.wav", {tone});
  writeSpatial(folder, json::array({trackJSON("o", "o.wav")}));
  TLVDeliveryConfig config;  // opus at 96 kbit/s
  // Slice 0 starts at frame 960 (20 ms, inside the first 40 ms): no pre-roll;
  // slice 1 starts at 4 s: two frames of pre-roll.
  const auto r = writeDeliverySlices(folder, {split("o", 6, {{0.02, 6.0, -6}})}, config);
  ASSERT_EQ(r.error, "");
  const auto d = openDelivery(folder);
  ASSERT_TRUE(d);
  for (const size_t slice : {0u, 1u}) {
    SCOPED_TRACE(slice);
    const auto b = blobOf(*d, slice, "o");
    ASSERT_TRUE(b);
    const size_t at = b->payloadStart + static_cast<size_t>(b->blob.off);
    const uint32_t skip = tlvd::getU32(b->record.data() + at);
    // A blob opens with the number of decoded frames to drop. Both slices drop 312, and slice 1
    // adds its pre-roll of 2 * 960 = 1920, which makes 2232.
    EXPECT_EQ(skip, slice == 0 ? 312u : 312u + 1920u);
    const auto decoded = decodeOpusBlob(b->record, at, static_cast<size_t>(b->blob.len), 48000);
    ASSERT_TRUE(decoded);
    const auto first = static_cast<size_t>((4.0 * static_cast<double>(slice) + b->blob.inSec) * 48000);
    ASSERT_EQ(decoded->size(), static_cast<size_t>((b->blob.outSec - b->blob.inSec) * 48000));
    double xy = 0, xx = 0, yy = 0;
    // Leaves out 400 frames at both ends, a little more than the 384-frame edge fades that the
    // source tone lacks.
    for (size_t k = 400; k < decoded->size() - 400; ++k) {
      xy += double((*decoded)[k]) * tone[first + k];
      xx += double((*decoded)[k]) * (*decoded)[k];
      yy += double(tone[first + k]) * tone[first + k];
    }
    // Correlation ignores level but not timing: 1920 frames are 13.2 cycles at 330 Hz, so pre-roll
    // left in the output would bring it down to about 0.31.
    EXPECT_GT(xy / std::sqrt(xx * yy), 0.99);
  }
}

// A package packed from the writer's output: every entry stored, read by the
// independent tools, and read back through the package's own readers.
TEST(SliceWriter, PackedPackagePassesIndependentReaders) {
  const Project p = twoTrackProject("writer-package");
  TLVDeliveryConfig config;
  config.codec = "pcm24";
  ASSERT_EQ(writeDeliverySlices(p.folder, p.splits, config).error, "");
  const std::string archive = packFolder(p.folder, p.folder + "/../writer-package.tlvd");

  EXPECT_NE(testenv::commandOutput("unzip -t " + quoted(archive)).find("No errors detected"), std::string::npos);
  const std::string zipinfo = testenv::commandOutput("zipinfo -l " + quoted(archive));
  // Two heading lines and one line of totals surround the entries, hence the 3.
  EXPECT_EQ(std::count_if(zipinfo.begin(), zipinfo.end(), [](char c) { return c == '\n'; }) - 3, 5);
  size_t stored = 0;
  for (size_t at = zipinfo.find(" stor "); at != std::string::npos; at = zipinfo.find(" stor ", at + 1)) ++stored;
  EXPECT_EQ(stored, 5u);
  EXPECT_EQ(testenv::commandOutput("bsdtar -tf " + quoted(archive)),
            "manifest.json\nindex.json\nspatial.json\nenvelope.bin\ndata.bin\n");
  EXPECT_EQ(testenv::commandOutput("unzip -p " + quoted(archive) + " data.bin | head -c 4"), "TLVS");

  const auto zipped = openDelivery(archive);
  const auto folder = openDelivery(p.folder);
  ASSERT_TRUE(zipped && folder);
  // Offsets count from the start of the slice data in both forms, so the index needs no change
  // when it is packed.
  ASSERT_EQ(zipped->entries, folder->entries);
  for (size_t i = 0; i < zipped->entries.size(); ++i) {
    const TLVIndexEntry& e = zipped->entries[i];
    const auto x = readSliceBytes(*zipped, e.index, e.off, e.len, -1);
    const auto y = readSliceBytes(*folder, e.index, e.off, e.len, -1);
    ASSERT_TRUE(x && y);
    EXPECT_TRUE(std::equal(x->span().begin(), x->span().end(), y->span().begin(), y->span().end()));
  }
  EXPECT_TRUE(loadDeliveryEnvelope(archive));
  const auto spatial = talvenLoadSpatialFromTlvd(archive);
  ASSERT_TRUE(spatial);
  EXPECT_EQ(spatial->tracks.size(), 2u);
  // The 9.5 s are cut to whole seconds, not rounded.
  EXPECT_EQ(deliveryPlayerInfo(archive, 9.5), (std::vector<std::string>{"00:09 \u00B7 TLV 1.0"}));
}

}  // namespace slice_writer_test
