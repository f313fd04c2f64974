// The video export's offset timecode and its black picture, judged by ffprobe
// and ffmpeg's decoder.
#include "core/jobs.h"
#include "formats/video/black_video.h"
#include "formats/video/mux_video_audio.h"
#include "formats/video/video_offset.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace video_test {

using namespace fmt_test;

TEST(VideoOffset, Timecodes) {
  struct Case {
    const char* text;
    double fps, seconds;
  };
  // The last field counts frames: 01:02:03:04 at 25 fps is 3600 + 120 + 3 + 4/25 = 3723.16 s.
  // Empty fields are dropped before counting, so "00::00:01:1.5" has four fields and gives 1 +
  // 1.5/24 = 1.0625. A field that is no number counts as 0. Any other number of fields, or a frame
  // rate of zero or less, gives 0, which a caller cannot tell from a true zero offset.
  const Case cases[] = {
      {"00:00:01:12", 24, 1.5},      {"-00:00:02:00", 24, -2},     {"  00:00:01:12 \t", 24, 1.5},
      {"00:02:00", 24, 0},           {"", 24, 0},                  {"00:00:01:12", 0, 0},
      {"00:00:01:12", -24, 0},       {"aa:00:01:00", 24, 1},       {"01:02:03:04", 25, 3723.16},
      {"00::00:01:1.5", 24, 1.0625}, {"00:00:01:00:00", 24, 0},    {"-", 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(videoOffsetSeconds(c.text, c.fps), c.seconds, 1e-9);
  }
}

TEST(BlackVideo, NinetyThreeSecondsJudged) {
  for (const char* tool : {"ffprobe", "ffmpeg"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  LogCapture log;
  const std::string dir = freshFolder("video/black");
  const std::string out = dir + "/black.mp4";
  std::vector<double> progress;
  // The picture has one frame per second, so 93.4 s is rounded up to 94 frames. Progress comes
  // after each 30 frames and once more at the end, while the log line says 93 s.
  ASSERT_TRUE(writeBlackVideo(out, 1920, 1080, [&](double p) { progress.push_back(p); }, 93.4));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Blackscreen: 93 s, 1920x1080"));
  EXPECT_EQ(progress, (std::vector<double>{30 / 94.0, 60 / 94.0, 90 / 94.0, 1.0}));
  // With -count_frames ffprobe reads the frames and counts them, so 94 does not rest on what the
  // file's header claims.
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -count_frames -show_entries "
                                   "stream=codec_name,width,height,avg_frame_rate,nb_read_frames -of default=nw=1 '" +
                                   out + "'"),
            "codec_name=h264\nwidth=1920\nheight=1080\navg_frame_rate=1/1\nnb_read_frames=94\n");
  // No run of more than 60 frames without a keyframe.
  std::istringstream keys(testenv::commandOutput("ffprobe -v error -show_entries frame=key_frame -of csv=p=0 '" + out + "'"));
  // A run includes the keyframe it starts with: keyframes at frames 1 and 61 make a run of 60, the
  // longest allowed.
  int sinceKey = 0, longest = 0;
  for (std::string line; std::getline(keys, line);) {
    sinceKey = line == "1" ? 1 : sinceKey + 1;
    longest = std::max(longest, sinceKey);
  }
  EXPECT_LE(longest, 60);
  std::string decoded;
  // Decodes the whole file and throws the result away. ffmpeg can meet damaged frames and still
  // exit with 0, so its messages are caught as well and must be empty.
  EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &decoded), 0);
  EXPECT_EQ(decoded, "");
  EXPECT_EQ(entries(dir), 1u);  // no temporary file left beside it
}

TEST(BlackVideo, NothingWithoutLengthOrOnCancel) {
  LogCapture log;
  const std::string dir = freshFolder("video/black-none");
  // A length of zero or less is refused without a log line, and the count of files at the end
  // shows that neither call left anything in the folder.
  EXPECT_FALSE(writeBlackVideo(dir + "/zero.mp4", 640, 360, {}, 0));
  EXPECT_FALSE(writeBlackVideo(dir + "/negative.mp4", 640, 360, {}, -3));
  EXPECT_TRUE(log.lines().empty());
  const std::string old = dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  beginJob();
  // The flag is set from the first progress report, so the cancel arrives while the export is
  // under way; 120 s is long enough for a report before the end. The flag is global, hence the job
  // opened and closed around the call.
  EXPECT_FALSE(writeBlackVideo(old, 640, 360, [](double) { jobCancelRequested = true; }, 120));
  endJob();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(readFile(old), "an earlier movie");
  // The earlier movie must be the only file, so a temporary file left behind fails the test too.
  EXPECT_EQ(entries(dir), 1u);
}

namespace {

// The movie and sound fixtures of the mux, made once by ffmpeg's own sources.
struct MuxFixtures {
  std::string dir, movie, rotated, stereo, twelve, noise;
  MuxFixtures() {
    dir = freshFolder("video/mux");
    movie = dir + "/film.mp4";
    rotated = dir + "/turned.mp4";
    stereo = dir + "/sine.wav";
    twelve = dir + "/twelve.wav";
    noise = dir + "/noise.wav";
    // The order matters: the second command copies the movie the first one made. It keeps the same
    // picture stream and adds only the turn, so both movies differ in nothing else.
    const std::string commands[] = {
        "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=10 -c:v libx264 -pix_fmt yuv420p '" +
            movie + "'",
        "ffmpeg -v error -i '" + movie + "' -c copy -metadata:s:v rotate=90 '" + rotated + "'",
        "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=10:sample_rate=48000 -ac 2 '" + stereo + "'",
        "sox -n -r 48000 -c 12 -b 24 '" + twelve + "' synth 10 sine 440 vol 0.1",
        "sox -n -r 44100 -c 1 -b 24 '" + noise + "' synth 10 whitenoise vol 0.5",
    };
    // A constructor cannot hold gtest's fatal ASSERT, so a failed command is reported and the rest
    // still run; the tests that need its file then fail as well.
    for (const std::string& command : commands) EXPECT_EQ(testenv::run(command + " 2>&1"), 0) << command;
  }
};

const MuxFixtures& fixtures() {
  // Made on the first call and kept until the program ends, so only a run that reaches a mux test
  // pays for it. All mux tests write into this one folder, so their output names must differ from
  // each other and from the fixtures.
  static const MuxFixtures made;
  return made;
}

// Gives lines of the form name=value, or an empty string when the file has no audio stream.
std::string audioFields(const std::string& path, const std::string& fields) {
  return testenv::commandOutput("ffprobe -v error -select_streams a -show_entries stream=" + fields +
                                " -of default=nw=1 '" + path + "'");
}

// The offsets of the top-level boxes "moov" and "mdat".
std::pair<size_t, size_t> moovAndMdat(const std::string& path) {
  const std::string bytes = readFile(path);
  // A box that is not found stays at npos, the largest size_t, so a missing "moov" fails the check
  // that it lies before "mdat".
  size_t at = 0, moov = std::string::npos, mdat = std::string::npos;
  while (at + 8 <= bytes.size()) {
    // A box starts with its size, 32 bits with the highest byte first and the header included,
    // followed by four letters of type.
    uint64_t size = (uint64_t(uint8_t(bytes[at])) << 24) | (uint64_t(uint8_t(bytes[at + 1])) << 16) |
                    (uint64_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    const std::string type = bytes.substr(at + 4, 4);
    // Size 1 announces a 64-bit size behind the type; the value is reset to 0 so that the eight
    // bytes can be shifted in.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = size << 8 | uint8_t(bytes[at + 8 + i]);
    }
    if (type == "moov") moov = at;
    if (type == "mdat") mdat = at;
    // A size below 8 cannot cover its own header, and 0 would keep the loop on the same spot
    // forever. The box has been noted by now, so a last box of size 0 still counts.
    if (size < 8) break;
    at += size;
  }
  return {moov, mdat};
}

}  // namespace

TEST(VideoMux, OffsetsPlaceTheSound) {
  const MuxFixtures& f = fixtures();
  LogCapture log;
  {
    SCOPED_TRACE("+2 s: from 2 s to the picture's end");
    const std::string out = f.dir + "/late.mp4";
    ASSERT_TRUE(muxVideoAudio(f.movie, f.stereo, out, {}, 2));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Video: late.mp4 — 10.0s"));
    const std::string fields = audioFields(out, "codec_name,channels,start_time,duration");
    EXPECT_NE(fields.find("codec_name=aac\nchannels=2\n"), std::string::npos) << fields;
    // The 11 skips "start_time=" and the 9 below skips "duration=", leaving the number at the
    // front.
    const double start = testenv::numberIn(fields.substr(fields.find("start_time=") + 11));
    const double duration = testenv::numberIn(fields.substr(fields.find("duration=") + 9));
    EXPECT_NEAR(start, 2.0, 0.03) << fields;
    // The sound is as long as the picture, 10 s, so starting at 2 s it must be cut to 8 s.
    EXPECT_NEAR(start + duration, 10.0, 0.05) << fields;
    const auto [moov, mdat] = moovAndMdat(out);
    // With "moov" in front a player can start before it has the whole file.
    EXPECT_LT(moov, mdat);
    std::string decoded;
    EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &decoded), 0);
    EXPECT_EQ(decoded, "");
  }
  {
    SCOPED_TRACE("-2 s: the sound from its second 2 at picture time 0 (NumPy cross-correlation)");
    const std::string out = f.dir + "/early.mp4";
    ASSERT_TRUE(muxVideoAudio(f.movie, f.noise, out, {}, -2));
    std::string lag;
    // Noise is used because it matches itself at one shift only, while a sine would match at each
    // period. The movie's piece starts at sample 4800 and the searched source at 48000, so the lag
    // is the best match + 48000 - 4800. A skip of 2 s has its peak at 52800, and 96000 / 48000 =
    // 2. The search covers lags from 0.9 to 2.4 s.
    ASSERT_EQ(testenv::runPython("import subprocess, numpy as np\n"
                                 "def pcm(args):\n"
                                 "    raw = subprocess.check_output(['ffmpeg', '-v', 'error'] + args + ['-ac', '1', "
                                 "'-ar', '48000', '-f', 'f32le', '-'])\n"
                                 "    return np.frombuffer(raw, dtype='<f4').astype(np.float64)\n"
                                 "movie = pcm(['-i', '" + out + "'])[:48000]\n"
                                 "source = pcm(['-i', '" + f.noise + "'])\n"
                                 "xc = np.correlate(source[48000:3 * 48000], movie[4800:4800 + 24000], 'valid')\n"
                                 "print((int(np.argmax(xc)) + 48000 - 4800) / 48000.0)\n",
                                 &lag),
              0)
        << lag;
    EXPECT_NEAR(testenv::numberIn(lag), 2.0, 0.002) << lag;
  }
  {
    SCOPED_TRACE("+12 s: no sound left inside the picture");
    log.clear();
    const std::string out = f.dir + "/silent.mp4";
    // An offset past the picture's end is logged as an error, yet the call succeeds and writes the
    // movie with its picture stream alone.
    ASSERT_TRUE(muxVideoAudio(f.movie, f.stereo, out, {}, 12));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Video: Offset schiebt den Ton komplett aus dem Bild"));
    EXPECT_EQ(audioFields(out, "codec_name"), "");
    EXPECT_EQ(ffprobe(out, "codec_name"), "h264\n");
  }
}

TEST(VideoMux, CodecsTurnAndFailures) {
  const MuxFixtures& f = fixtures();
  LogCapture log;
  const std::string twelve = f.dir + "/twelve.mp4";
  // Twelve channels are written as Opus, where stereo sound becomes AAC.
  ASSERT_TRUE(muxVideoAudio(f.movie, f.twelve, twelve, {}, 0));
  EXPECT_EQ(audioFields(twelve, "codec_name,channels"), "codec_name=opus\nchannels=12\n");

  const std::string turned = f.dir + "/turned_out.mp4";
  ASSERT_TRUE(muxVideoAudio(f.rotated, f.stereo, turned, {}, 0));
  const auto rotation = [](const std::string& path) {
    return testenv::commandOutput("ffprobe -v error -select_streams v -show_entries stream_side_data=rotation "
                                  "-of default=nw=1 '" + path + "'");
  };
  EXPECT_EQ(rotation(turned), rotation(f.rotated));  // a quarter turn, as the source has it
  // Two empty readings would also be equal, so the turn itself has to be seen once.
  EXPECT_NE(rotation(turned).find("90"), std::string::npos) << rotation(turned);

  const std::string old = f.dir + "/old.mp4";
  std::ofstream(old) << "an earlier movie";
  // A sound file in the movie's place has no picture, and the movie in the sound's place below has
  // no audio stream. Each failure names the file at fault and leaves the destination alone.
  EXPECT_FALSE(muxVideoAudio(f.stereo, f.stereo, old, {}, 0));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Video: keine Bildspur in sine.wav"));
  EXPECT_FALSE(muxVideoAudio(f.movie, f.movie, old, {}, 0));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Video: keine Tonspur in film.mp4"));
  beginJob();
  EXPECT_FALSE(muxVideoAudio(f.movie, f.stereo, old, [](double) { jobCancelRequested = true; }, 0));
  endJob();
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Video: abgebrochen"));
  // Checked once after all three failures: none of them may have touched the file that was there.
  EXPECT_EQ(readFile(old), "an earlier movie");
  // The folder is shared, so a .part file left by an earlier mux test would show up here too.
  for (const auto& entry : fs::directory_iterator(f.dir))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
}

// A picture MP4 cannot carry (ProRes in QuickTime, FFV1 of odd size in
// Matroska) becomes H.264 of the same size, frame count, rate and turn, which
// ffmpeg decodes without a word; a cancel during the re-encode leaves nothing.
TEST(VideoMux, ReencodesWhatMP4CannotCarry) {
  const MuxFixtures& f = fixtures();
  const std::string upright = f.dir + "/upright.mov", prores = f.dir + "/prores.mov", ffv1 = f.dir + "/ffv1.mkv";
  // The second command needs the first one's file. A copy with the turn added gives a ProRes movie
  // that is both re-encoded and rotated.
  const std::string commands[] = {
      "ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=24000/1001:duration=3 -c:v prores_ks '" + upright + "'",
      "ffmpeg -v error -i '" + upright + "' -c copy -metadata:s:v rotate=90 '" + prores + "'",
      "ffmpeg -v error -f lavfi -i testsrc=size=161x121:rate=30:duration=2 -c:v ffv1 '" + ffv1 + "'",
  };
  for (const std::string& command : commands) ASSERT_EQ(testenv::run(command + " 2>&1"), 0) << command;
  const auto rotation = [](const std::string& path) {
    return testenv::commandOutput("ffprobe -v error -select_streams v -show_entries stream_side_data=rotation "
                                  "-of default=nw=1 '" + path + "'");
  };
  for (const std::string& movie : {prores, ffv1}) {
    SCOPED_TRACE(movie);
    LogCapture log;
    const std::string out = f.dir + "/reencoded.mp4";
    ASSERT_TRUE(muxVideoAudio(movie, f.stereo, out, {}, 0));
    EXPECT_TRUE(log.startingWith("Video: Bildformat").empty());
    // The picture stream comes first in the file, the sound second.
    EXPECT_EQ(ffprobe(out, "codec_name"), "h264\naac\n");
    const std::string reading = pictureReading(out);
    EXPECT_EQ(reading, pictureReading(movie));
    // Guards the comparison above: if ffprobe failed on both files, two readings without a frame
    // count could be equal.
    EXPECT_NE(reading.find("nb_read_frames="), std::string::npos) << reading;
    EXPECT_EQ(rotation(out), rotation(movie));
    std::string decoded;
    EXPECT_EQ(testenv::run("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &decoded), 0);
    EXPECT_EQ(decoded, "");
  }
  // Shows that the ProRes source really carries a turn, without which the equal rotations in the
  // loop would prove nothing.
  EXPECT_NE(rotation(prores).find("90"), std::string::npos) << rotation(prores);

  LogCapture log;
  const std::string old = f.dir + "/old_reencoded.mp4";
  std::ofstream(old) << "an earlier movie";
  beginJob();
  EXPECT_FALSE(muxVideoAudio(prores, f.stereo, old, [](double) { jobCancelRequested = true; }, 0));
  endJob();
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Video: abgebrochen"));
  EXPECT_EQ(readFile(old), "an earlier movie");
  for (const auto& entry : fs::directory_iterator(f.dir))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
}

TEST(VideoMux, PlacementOnTheGrid) {
  struct Case {
    double offset, movie, audio;
    TALVENAudioPlacement expected;
  };
  // The offset is rounded to the nearest 1/600 s: 0.0004 s is 0.24 steps and becomes 0, 0.6 steps
  // become one. A negative offset skips the start of the sound instead of moving it. The duration
  // is the smaller of movie - insertAt and audio - sourceStart and is not cut off at zero: an
  // offset of 12 s in a movie of 10 s gives -2, meaning that no sound is left.
  const Case cases[] = {
      {2, 10, 10, {2, 0, 8}},  {-2, 10, 10, {0, 2, 8}}, {12, 10, 10, {12, 0, -2}},
      {0, 10, 4, {0, 0, 4}},   {0.0004, 10, 10, {0, 0, 10}}, {1.0 / 600 * 0.6, 10, 10, {1.0 / 600, 0, 10 - 1.0 / 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TALVENAudioPlacement p = videoAudioPlacement(c.offset, c.movie, c.audio);
    // The tolerance is far below one step of 1/600 s, so a value that was not rounded fails.
    EXPECT_NEAR(p.insertAt, c.expected.insertAt, 1e-12);
    EXPECT_NEAR(p.sourceStart, c.expected.sourceStart, 1e-12);
    EXPECT_NEAR(p.duration, c.expected.duration, 1e-12);
  }
}

}  // namespace video_test
