// Renders the transport and video sync windows for scripts/screens.sh:
// transport.png, transport-muted.png, video-sync-empty.png, video-sync-movie.png
// and their German twins (*-de.png), in build/screens (or $TALVEN_SCREENS_DIR).
#include "analysis/loudness.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/test_env.h"
#include "transport/video_sync.h"
#include "transport/video_sync_view.h"
#include "transport/transport_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace transport_screens_test {
namespace {

// The folder is made on each call, since a fresh checkout may have no build/screens; mkpath also
// succeeds when the folder exists.
QString screensDir() {
  const QString dir = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR") ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                                                                      : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(dir);
  return dir;
}

// One language to render: code goes to setLanguage, suffix to the end of the file name. English
// has an empty suffix, so its pictures keep the plain names.
struct Language {
  const char* code;
  const char* suffix;
};
constexpr Language languages[] = {{"en", ""}, {"de", "-de"}};

// Pending events run before the grab, so layout and updates queued by show() have taken effect. A
// failed write is an EXPECT, so the remaining pictures are still made.
void save(QWidget& widget, const QString& name) {
  QCoreApplication::processEvents();
  EXPECT_TRUE(widget.grab().save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

TEST(TransportScreens, TransportWindow) {
  TransportServices services;
  services.read = [] {
    // At 48000 frames per second the playhead is at 592320 / 48000 = 12.34 s and the content ends
    // at 95 s.
    return TransportReading{.playing = true, .playheadFrame = 592320, .anchorWall_s = 10.0, .objectsCreated = 4,
                            .contentEndFrame = 4560000, .peak = 0.72f};
  };
  // A fixed clock, 0.01 s after the anchor, keeps the shown time the same from run to run.
  services.clock = [] { return 10.01; };
  liveMomentaryLUFS = -16.4f;
  liveShortTermLUFS = -17.9f;
  liveIntegratedLUFS = -14.3f;
  outputDeviceList = {{1, "Dummy"}};
  TALVENPrefs::shared().setOutputDevice(QStringLiteral("Dummy"));
  masterVolume = 0.5f;
  for (const Language& language : languages) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language.code));
    for (bool muted : {false, true}) {
      outputMuted = muted;
      TransportWindow window(ThemeManager::shared(), TALVENPrefs::shared(), services);
      window.show();
      window.refresh();
      save(window, QStringLiteral("transport") + (muted ? "-muted" : "") + language.suffix);
    }
  }
  // These globals and preferences outlive the test, so they go back to neutral values for whatever
  // runs next in this process.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  outputMuted = false;
  masterVolume = 1.0f;
  TALVENPrefs::shared().setOutputDevice(QString());
  outputDeviceList.clear();
  liveMomentaryLUFS = liveShortTermLUFS = liveIntegratedLUFS = -70.0f;
}

TEST(TransportScreens, VideoSyncWindow) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string clip = testenv::scratchFolder("video_screens") + "/reel.mp4";
  // Makes 4 s of moving test pattern at 25 fps, 100 frames, so the transport time of 2.0 s used
  // below falls inside the movie.
  testenv::commandOutput("ffmpeg -y -loglevel error -f lavfi -i testsrc2=size=320x180:rate=25 -t 4 -c:v mpeg4 '" +
                         clip + "'");
  EditProject edit(makeDetachedEditContext());
  edit.setTitle("Night Drive");
  edit.setFps(25);
  edit.setSmpteStartOffset("01:00:00:00");
  TALVENVideoSync vid;
  vid.timeSource = [] { return 2.0; };
  vid.playingSource = [] { return false; };
  // The view's timecode reads this global while the movie follows timeSource, so both must hold
  // the same 2.0 s.
  transportTime = 2.0;
  for (const Language& language : languages) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language.code));
    {
      // The block destroys this view before the movie opens; the next one is built with the movie
      // already there.
      VideoSyncView view(edit, vid);
      view.resize(720, 480);
      view.show();
      save(view, QStringLiteral("video-sync-empty") + language.suffix);
    }
    vid.open(QUrl::fromLocalFile(QString::fromStdString(clip)));
    // The picture arrives through the event loop, so the test waits for one; otherwise the grab
    // could show an empty player.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !vid.player().lastPicture().isNull(); }, 20000));
    {
      VideoSyncView view(edit, vid);
      view.resize(720, 480);
      view.show();
      view.refreshTimecode();
      save(view, QStringLiteral("video-sync-movie") + language.suffix);
    }
    // Without this the next language would start with a movie and its "empty" picture would be
    // wrong.
    vid.close();
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  transportTime = 0.0;
}

}  // namespace

}  // namespace transport_screens_test
