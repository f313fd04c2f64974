// The device menu's refresh entry lists the devices of the tests' JACK server
// through a real output engine.
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/prefs.h"
#include "mixer/output_engine.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_test_server.h"
#include "transport/transport_status_row.h"
#include "transport/transport_window.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

namespace transport_devices_jack_test {
namespace {

TEST(TransportDevicesJack, RefreshListsTheServersDevices) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  TALVENVoiceMixer mixer;
  TALVENOutputEngine engine(mixer, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-transport-" + std::to_string(getpid())));
  engine.stopWatching();
  TransportServices services;
  services.outputDevices = [&engine] { return engine.outputDevices(); };
  services.logOutputDevices = [&engine] { engine.logOutputDevices(); };
  outputDeviceList.clear();
  TransportWindow window(ThemeManager::shared(), TALVENPrefs::shared(), services);
  window.show();

  // Opens the menu with a click and picks the refresh entry, then opens it again to read it.
  QToolButton* button = window.status().deviceMenu;
  auto pick = [&](const QString& text, QStringList* entries) {
    QTimer::singleShot(0, [&, text, entries] {
      QMenu* menu = button->menu();
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        if (entries) *entries << action->text();
        if (action->text() == text) chosen = action;
      }
      if (chosen)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
      else
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
  };
  pick(localized(QStringLiteral("prefs_refresh_devices")), nullptr);
  // The server's own playback ports are the device "system".
  ASSERT_FALSE(outputDeviceList.empty());
  EXPECT_TRUE(std::any_of(outputDeviceList.begin(), outputDeviceList.end(),
                          [](const TALVENOutputDevice& device) { return device.name == "system"; }));
  QStringList entries;
  pick(QString(), &entries);
  for (const TALVENOutputDevice& device : outputDeviceList)
    EXPECT_TRUE(entries.contains(QStringLiteral("   ") + QString::fromStdString(device.name))) << device.name;
  outputDeviceList.clear();
}

}  // namespace

}  // namespace transport_devices_jack_test
