// The pictures of scripts/screens.sh for the recorder pane, in English and
// German, on a JACK server of the test's own with players for a device, a
// program and a microphone: convert-rip-hw.png (a 12-channel device, two
// channels armed, the monitor moving), convert-rip-recording.png (a take
// under way) and convert-rip-duo.png (a microphone with a program).
#include "app/theme_manager.h"
#include "inspector/inspector_rows.h"
#include "live/capture_devices.h"
#include "live/process_tap.h"
#include "live/rip_channel_tile.h"
#include "live/rip_consent.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "live_services_fixture.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/screens.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace ripper_screens_test {

namespace {

uint32_t idOf(const std::string& client) { return TALVENCaptureDevices::shared().idForClient(client); }

// Channels of sines at falling levels, a minute long.
JackTonePlayer::Planes sines(int channels) {
  JackTonePlayer::Planes planes(size_t(channels), std::vector<float>(60 * 48'000));
  for (size_t c = 0; c < planes.size(); ++c)
    for (size_t i = 0; i < planes[c].size(); ++i)
      planes[c][i] = float(std::pow(0.6, double(c)) * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000.0));
  return planes;
}

void settle(QWidget& shown, int ms = 400) {
  QTest::qWait(ms);
  shown.repaint();
}

// The pane as the Convert tab hosts it: inset 16 on the theme's "base".
struct Hosted {
  QWidget frame;
  RipperView* view = new RipperView(std::make_unique<RipperModel>(livetest::programLiveServices()));
  Hosted() {
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    frame.setPalette(palette);
    frame.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(view);
    layout->addStretch(1);
    frame.resize(800, 780);
    frame.show();
  }
};

}  // namespace

TEST(RipperScreens, Pictures) {
  testenv::PrivateJackServer server(48000);
  ASSERT_TRUE(server.running());
  JackTonePlayer device("Interface", 12), program("Player", 2), mic("Microphone", 1);
  ASSERT_TRUE(device.ok() && program.ok() && mic.ok());
  ASSERT_TRUE(program.connect(0, "system:playback_1"));  // a program that plays
  device.play(sines(12));
  program.play(sines(2));
  mic.play(sines(1));
  ripCaptureAccessRequest.fill([](const std::function<void(bool)>& answer) { answer(true); });
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    TALVENRipConsent::shared().setAccepted(false);
    TALVENRipConsent::shared().setDuoAccepted(false);
    {
      Hosted hosted;
      RipperView& view = *hosted.view;
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&hosted.frame));
      RipperModel& m = view.model();
      m.chooseDevice(idOf("Interface"));
      ASSERT_EQ(view.tiles().size(), 12u);
      QTest::mouseClick(view.tiles()[0], Qt::LeftButton);
      QTest::mouseClick(view.tiles()[1], Qt::LeftButton);
      m.setOutDir(QDir::tempPath() + QStringLiteral("/rip-screens"));
      settle(hosted.frame);
      testenv::saveScreen(hosted.frame, QStringLiteral("convert-rip-hw") + suffix);

      TALVENRipConsent::shared().setAccepted(true);
      m.requestRecording();
      ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000));
      settle(hosted.frame, 1300);
      testenv::saveScreen(hosted.frame, QStringLiteral("convert-rip-recording") + suffix);
      m.stopRecording();
    }
    {
      Hosted hosted;
      RipperView& view = *hosted.view;
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&hosted.frame));
      RipperModel& m = view.model();
      m.setSrcMode(QStringLiteral("duo"));
      m.chooseDuoMic(idOf("Microphone"));
      m.chooseDuoProcess(idOf("Player"));
      ASSERT_TRUE(m.duoUsable()) << m.duoRig().err.toStdString();
      settle(hosted.frame);
      testenv::saveScreen(hosted.frame, QStringLiteral("convert-rip-duo") + suffix);
    }
  }
  ripCaptureAccessRequest.clear();
  TALVENRipConsent::shared().setAccepted(false);
}

}  // namespace ripper_screens_test
