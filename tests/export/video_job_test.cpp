// The video card's job: with writers that record what they are handed and write
// the files they are given (the sound, the picture, the IAMF stream), and with
// the program's writers under a movie made by ffmpeg, judged by ffprobe and
// by NumPy on the decoded sound.
#include "core/folders.h"
#include "export_hub_fixture.h"
#include "formats/render/channel_map.h"
#include "platform/audio_file.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace video_job_test {

namespace {

using namespace export_test;

// The job's temporaries in the temporary base.
QStringList videoTemporaries() {
  return QDir(talvenTempFolder())
      .entryList({QStringLiteral("talven_va_*"), QStringLiteral("talven_vb_*"), QStringLiteral("mx_*")},
                 QDir::Files | QDir::Hidden);
}

// "va", "vb" or "mx" for a temporary of the job named as it must be, in the
// temporary base; any other path as it is.
std::string shortName(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  if (file.absolutePath() + QLatin1Char('/') != talvenTempFolder()) return path;
  const QString name = file.fileName();
  if (name.startsWith("talven_va_") && name.endsWith(".wav") && uuid.match(name.mid(10).chopped(4)).hasMatch())
    return "va";
  if (name.startsWith("talven_vb_") && name.endsWith(".mp4") && uuid.match(name.mid(10).chopped(4)).hasMatch())
    return "vb";
  static const QRegularExpression mx(QStringLiteral("^mx_[0-9A-F]{8}\\.iamf$"));
  if (mx.match(name).hasMatch()) return "mx";
  return path;
}

void writeBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("written");
}

// Writers that record their arguments as lines and write every file they are
// given: the sound as a WAV of `soundSeconds` (at a low rate, to stay small).
struct RecordingWriters {
  std::vector<std::string> calls;
  double soundSeconds = 2;
  bool blackFails = false;
  bool muxCancels = false;  // the user cancels while the mux writes
  bool writesSound = true;
  std::optional<TALVENNeutralScene> scene;

  ExportHubWriters writers() {
    ExportHubWriters w;
    w.iamf = [this](const TALVENNeutralScene& s, const std::string& path, std::string_view layout,
                    const std::string& target, const TALVENProgress& progress) {
      scene = s;
      calls.push_back("iamf " + shortName(path) + " " + std::string(layout) + " " + target);
      writeBytes(path);
      reportThrough(progress);
      return true;
    };
    w.binaural = [this](const TALVENNeutralScene& s, std::string_view via, const std::string& path,
                        const TALVENBinauralHead& head, const TALVENProgress& progress) {
      scene = s;
      calls.push_back("binaural " + shortName(path) + " " + std::string(via) + " " + head.profileId);
      return sound(path, progress);
    };
    w.downfold = [this](const TALVENNeutralScene& s, std::string_view layout, const std::string& path,
                        const TALVENProgress& progress, const std::optional<TALVENPanSnapshot>&) {
      scene = s;
      calls.push_back("downfold " + shortName(path) + " " + std::string(layout));
      return sound(path, progress);
    };
    w.blackVideo = [this](const std::string& path, int width, int height, const TALVENProgress& progress,
                          double seconds) {
      calls.push_back("black " + shortName(path) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                      testenv::fixedText(seconds, 2));
      writeBytes(path);
      reportThrough(progress);
      return !blackFails;
    };
    w.videoMux = [this](const std::string& movie, const std::string& audio, const std::string& destination,
                        const TALVENProgress& progress, double offset) {
      calls.push_back("mux " + shortName(movie) + " " + shortName(audio) + " " + testenv::fixedText(offset, 2));
      return mux(destination, progress);
    };
    w.mp4Mux = [this](const std::string& audio, const std::optional<std::string>& movie,
                      const std::string& destination, double offset) {
      calls.push_back("mp4 " + shortName(audio) + " " + (movie ? shortName(*movie) : "none") + " " +
                      testenv::fixedText(offset, 2));
      return mux(destination, {});
    };
    return w;
  }

  bool sound(const std::string& path, const TALVENProgress& progress) {
    if (writesSound) {
      constexpr double rate = 2000;
      testenv::writeFloatWav(path, {std::vector<float>(static_cast<size_t>(soundSeconds * rate), 0.1f)}, rate);
    }
    reportThrough(progress);
    return true;
  }
  bool mux(const std::string& destination, const TALVENProgress& progress) {
    writeBytes(destination);
    if (muxCancels) {
      jobCancelRequested = true;
      return false;
    }
    if (progress) reportThrough(progress);
    return true;
  }
};

class VideoJobTest : public HubTest {
 public:
  RecordingWriters fake;
  std::unique_ptr<ExportHubModel> hub;

  void SetUp() override {
    HubTest::SetUp();
    project->setFps(25);
    EditTracks tracks = hubTracks(2);
    for (EditTrack& t : tracks) t.duration = 12.5;
    project->setTracks(tracks);
    hub = std::make_unique<ExportHubModel>(*project, exportHubJobs());
    hub->setWriters(fake.writers());
  }
  void TearDown() override {
    hub.reset();
    HubTest::TearDown();
  }

  // "VIDEO_GO" with the sound, the picture (none: black) and the offset; true
  // when the movie was revealed.
  bool exportVideo(const QString& audio, const std::optional<QString>& picture, const QString& offset,
                   const std::string& name) {
    TALVENExportSettings settings = hub->settings();
    settings.vidAudio = audio;
    settings.vidBlack = !picture;
    settings.vidOffset = offset;
    hub->setSettings(settings);
    if (picture) script.fileAnswers.push_back(*picture);
    const qsizetype shown = revealed.size();
    runToEnd(*hub, "VIDEO_GO", destination(name));
    return revealed.size() > shown;
  }
};

}  // namespace

TEST_F(VideoJobTest, EachSoundGoesToItsWriterAndUnderItsPicture) {
  TALVENExportSettings settings;
  settings.binVia = "5.1.4";
  settings.binProfile = "orchestral";
  hub->setSettings(settings);
  hub->setIamfLayout("5.1");  // the IAMF card's own layout; the video card always encodes 7.1.4
  hub->setIamfLoud("ebu");
  fake.soundSeconds = 95.5;
  const QString movie = QStringLiteral("/movies/picture.mov");
  struct Case {
    QString audio;
    std::optional<QString> picture;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"iamf", movie, {"iamf mx 7.1.4 ebu", "mp4 mx /movies/picture.mov 2.00"}},
      {"stereo", movie, {"downfold va 2.0", "mux /movies/picture.mov va 2.00"}},
      {"5.1", movie, {"downfold va 5.1", "mux /movies/picture.mov va 2.00"}},
      {"binaural", movie, {"binaural va 5.1.4 orchestral", "mux /movies/picture.mov va 2.00"}},
      // The black picture lasts as long as the WAV, with no offset.
      {"binaural",
       std::nullopt,
       {"binaural va 5.1.4 orchestral", "black vb 1920x1080 95.50", "mux vb va 0.00"}},
      // With IAMF sound it lasts as long as the scene renders.
      {"iamf", std::nullopt, {"iamf mx 7.1.4 ebu", "black vb 1920x1080 12.50", "mp4 mx vb 0.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio.toStdString() + (c.picture ? " movie" : " black"));
    fake.calls.clear();
    EXPECT_TRUE(exportVideo(c.audio, c.picture, "00:00:02:00", "film.mp4"));
    EXPECT_EQ(fake.calls, c.calls);
    ASSERT_TRUE(fake.scene);
    EXPECT_EQ(fake.scene->meta.title, "film");  // the export scene of every interchange job
    EXPECT_TRUE(videoTemporaries().isEmpty());
  }
  ASSERT_TRUE(fake.scene);
  EXPECT_DOUBLE_EQ(renderLength(*fake.scene), 12.5);
}

TEST_F(VideoJobTest, ASoundWithoutPictureOrLengthFails) {
  // Only a caller outside the hub's command can ask for no picture at all.
  TALVENVideoExport request;
  request.audio = "stereo";
  JobStages stages([](const JobReport&) {}, QStringLiteral("export_video_job"));
  EXPECT_FALSE(videoJob(hub->jobSource(), request)(destination("none.mp4"), stages));
  EXPECT_EQ(fake.calls, std::vector<std::string>{"downfold va 2.0"});

  // A sound the black writer cannot measure asks it for a length of 0.
  fake.calls.clear();
  fake.writesSound = false;
  EXPECT_TRUE(exportVideo("stereo", std::nullopt, "", "unmeasured.mp4"));
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"downfold va 2.0", "black vb 1920x1080 0.00", "mux vb va 0.00"}));
  EXPECT_TRUE(videoTemporaries().isEmpty());
}

TEST_F(VideoJobTest, ProgressAndBusyTextOfEachPath) {
  struct Case {
    QString audio;
    bool black;
    std::vector<std::string> events;
  };
  const std::string black = "busy:Making the black picture…";
  const Case cases[] = {
      {"binaural",
       false,
       {"busy:Video", "prog:0.000", "prog:0.000", "prog:0.250", "prog:0.500", "prog:0.650", "prog:0.825",
        "prog:1.000", "busy:"}},
      {"binaural",
       true,
       {"busy:Video", "prog:0.000", "prog:0.000", "prog:0.250", "prog:0.500", black, "prog:0.500", "prog:0.575",
        "prog:0.650", "prog:0.650", "prog:0.825", "prog:1.000", "busy:"}},
      {"iamf", false, {"busy:Video", "prog:0.000", "prog:0.000", "prog:0.300", "prog:0.600", "prog:0.800", "busy:"}},
      {"iamf",
       true,
       {"busy:Video", "prog:0.000", "prog:0.000", "prog:0.300", "prog:0.600", black, "prog:0.600", "prog:0.600",
        "prog:0.675", "prog:0.750", "prog:0.800", "busy:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio.toStdString() + (c.black ? " black" : " movie"));
    Events events(*hub, 3);
    EXPECT_TRUE(exportVideo(c.audio, c.black ? std::nullopt : std::optional<QString>("/m.mov"), "", "p.mp4"));
    EXPECT_EQ(events.seen, c.events);
    hub->disconnect();
  }
}

TEST_F(VideoJobTest, NoTemporaryOutlivesTheJob) {
  enum class End { written, blackFails, cancelled };
  for (const QString audio : {"binaural", "iamf"}) {
    for (const End end : {End::written, End::blackFails, End::cancelled}) {
      SCOPED_TRACE(audio.toStdString() + " " + std::to_string(static_cast<int>(end)));
      fake.calls.clear();
      fake.blackFails = end == End::blackFails;
      fake.muxCancels = end == End::cancelled;
      // Every writer saw the temporaries the steps before it wrote.
      bool sawAll = false;
      ExportHubWriters writers = fake.writers();
      writers.blackVideo = [&, inner = writers.blackVideo](const std::string& path, int w, int h,
                                                           const TALVENProgress& progress, double seconds) {
        sawAll = videoTemporaries().size() == 1;  // the sound, as WAV or IAMF
        return inner(path, w, h, progress, seconds);
      };
      hub->setWriters(writers);
      LogCapture log;
      const bool revealedMovie = exportVideo(audio, std::nullopt, "", "film.mp4");
      EXPECT_TRUE(sawAll);
      EXPECT_EQ(fake.calls.size(), end == End::blackFails ? 2u : 3u);
      EXPECT_TRUE(videoTemporaries().isEmpty()) << videoTemporaries().join(' ').toStdString();
      EXPECT_EQ(revealedMovie, end == End::written);
      EXPECT_EQ(QFileInfo::exists(destination("film.mp4")), end == End::written);  // the partial movie of a cancel is gone
      EXPECT_EQ(log.has(TALVENLogLevel::error, "Export fehlgeschlagen: film.mp4"), end == End::blackFails);
      QFile::remove(destination("film.mp4"));
    }
  }
}

// The program's writers on a project of two tones that begin after half a
// second, under a 5-second movie made by ffmpeg or under a black picture.
TEST_F(VideoJobTest, RealWritersJudgedByFFprobeAndNumPy) {
  for (const char* tool : {"sox", "ffmpeg", "ffprobe"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  EditTracks tracks;
  const char* tones[] = {"sine 440", "sine 660"};
  QDir().mkpath(project->projectDir() + "/tracks");
  for (int i = 0; i < 2; ++i) {
    EditTrack t = hubTrack("spatial_object", "tone" + std::to_string(i));
    t.duration = 5;
    t.x = i == 0 ? -1.0f : 1.0f;
    t.z = 1;
    const std::string file = project->projectDir().toStdString() + "/tracks/" + t.filename;
    ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + file + "' synth 4.5 " + tones[i] + " vol 0.3 pad 0.5"),
              0);
    tracks.push_back(t);
  }
  project->setTracks(tracks);
  const std::string movie = dir + "/movie.mp4";
  ASSERT_EQ(testenv::run("ffmpeg -v error -y -f lavfi -i testsrc=d=5:s=640x360 -c:v libx264 -pix_fmt yuv420p '" +
                         movie + "'"),
            0);

  // The program's writers, with the length and channels of each sound noted as it goes under the picture.
  struct Sound {
    double seconds = 0;
    int channels = 0;
  };
  std::vector<Sound> sounds;
  ExportHubWriters writers = ExportHubWriters::program();
  writers.videoMux = [&sounds, inner = writers.videoMux](const std::string& picture, const std::string& audio,
                                                          const std::string& to, const TALVENProgress& progress,
                                                          double offset) {
    const auto reader = AudioFileReader::open(audio);
    sounds.push_back(reader ? Sound{static_cast<double>(reader->length()) / reader->sampleRate(),
                                    reader->channelCount()}
                            : Sound{});
    return inner(picture, audio, to, progress, offset);
  };
  hub->setWriters(writers);
  LogCapture log;

  struct Case {
    QString audio;
    bool black;
    QString offset;
    std::string name, streams;  // ffprobe: codec, type, width, height / channels
  };
  const Case cases[] = {
      {"binaural", false, "00:00:00:00", "binaural.mp4", "h264,video,640,360\naac,audio,2\n"},
      {"stereo", false, "00:00:00:00", "stereo.mp4", "h264,video,640,360\naac,audio,2\n"},
      {"stereo", false, "00:00:01:00", "stereo_late.mp4", "h264,video,640,360\naac,audio,2\n"},
      {"5.1", true, "", "black.mp4", "h264,video,1920,1080\naac,audio,6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(exportVideo(c.audio, c.black ? std::nullopt : std::optional<QString>(QString::fromStdString(movie)),
                            c.offset, c.name));
    const std::string out = dir + "/" + c.name;
    EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name,codec_type,width,height,"
                                     "channels -of csv=p=0 '" + out + "'"),
              c.streams);
    ASSERT_EQ(sounds.size(), static_cast<size_t>(&c - cases + 1));
    EXPECT_EQ(sounds.back().channels, c.black ? 6 : 2);
    // The movie lasts as long as its sound, within one picture frame.
    const double duration =
        testenv::numberIn(testenv::commandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + out + "'"));
    const std::string rate = testenv::commandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 '" + out + "'");
    const double frame = 1.0 / (testenv::numberIn(rate) / testenv::numberIn(rate.substr(rate.find('/') + 1)));
    EXPECT_NEAR(duration, sounds.back().seconds, frame + 1e-6) << rate;
  }

  // The first sound of each movie, decoded by ffmpeg (which places it at its
  // time stamps) and found by NumPy: the tones begin at 0.5 s, and an offset of
  // 00:00:01:00 at 25 fps moves them by 1 s.
  std::string onsets;
  ASSERT_EQ(testenv::runPython("import numpy as np, subprocess\n"
                               "for name in ['stereo.mp4', 'stereo_late.mp4']:\n"
                               "  raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', '" + dir + "/' + name,\n"
                               "    '-af', 'aresample=async=1:first_pts=0', '-f', 'f32le', '-ac', '2', '-'],\n"
                               "    capture_output=True, check=True).stdout\n"
                               "  x = np.abs(np.frombuffer(raw, '<f4').reshape(-1, 2)).max(axis=1)\n"
                               "  print('%.4f' % (np.argmax(x > 0.02) / 48000.0))\n",
                               &onsets),
            0)
      << onsets;
  const double early = testenv::numberIn(onsets);
  const double late = testenv::numberIn(onsets.substr(onsets.find('\n') + 1));
  EXPECT_NEAR(early, 0.5, 0.025) << onsets;
  EXPECT_NEAR(late - early, 1.0, 0.005) << onsets;

  EXPECT_TRUE(videoTemporaries().isEmpty());
  EXPECT_FALSE(log.contains("Export fehlgeschlagen"));
}

}  // namespace video_job_test
