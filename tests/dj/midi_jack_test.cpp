// The MIDI service on the machine's MIDI: real ports on the JACK test server,
// a controller of the test's own sending into "TALVEN In", feedback read back
// by jack_midi_dump, and a port that comes after the start.
#include "midi_fixture.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <nlohmann/json.hpp>
#include <rtmidi/RtMidi.h>

#include <functional>
#include <unistd.h>

namespace midi_jack_test {

namespace {

using json = nlohmann::json;

// Runs the event loop until done() holds, doing send() again every 200 ms: a
// loaded machine makes the dummy server skip late clients' cycles (an xrun),
// and a MIDI event of a skipped cycle is gone.
bool sendUntil(const std::function<void()>& send, const std::function<bool()>& done) {
  QElapsedTimer sinceSend;
  return testenv::processEventsUntil(
      [&] {
        if (done()) return true;
        if (!sinceSend.isValid() || sinceSend.elapsed() > 200) {
          send();
          sinceSend.start();
        }
        return false;
      },
      30000);
}

std::string jackPorts() { return testenv::commandOutput(testenv::jackTool("jack_lsp")); }

// The full name of the port of ours whose name ends with suffix.
std::string talvenPort(const std::string& suffix) {
  const std::string ports = jackPorts();
  const QRegularExpression line(QString::fromStdString("^(.*:" + suffix + ")$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch found = line.match(QString::fromStdString(ports));
  return found.hasMatch() ? found.captured(1).toStdString() : std::string();
}

TEST(MidiJack, PortsInputFeedbackAndALatePortOnTheJackServer) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "scripts/test.sh starts a JACK server";
  ASSERT_TRUE(testenv::toolInstalled("jack_midi_dump"));
  miditest::writeMaps(
      {{"desk.json",
        QByteArray::fromStdString(json{{"id", "desk"},
                                       {"match", "lamp-dump"},
                                       {"rows", json::array({{{"type", "note"}, {"num", 36}, {"action", "jack.note"}},
                                                             {{"type", "note"},
                                                              {"num", 36},
                                                              {"dir", "out"},
                                                              {"action", "deck.a.playing"}}})}}
                                      .dump())},
       {"late.json", R"({"id": "late", "match": "late pad"})"}});
  std::vector<float> values;
  TALVENMIDI::handlers()["jack.note"] = [&](float v) { values.push_back(v); };

  // Feedback goes to jack_midi_dump's input; its client is there before the start.
  QProcess dump;
  dump.setProcessChannelMode(QProcess::MergedChannels);
  dump.start("jack_midi_dump", {"lamp-dump"});
  ASSERT_TRUE(dump.waitForStarted());
  ASSERT_TRUE(testenv::processEventsUntil([] { return jackPorts().find("lamp-dump:input") != std::string::npos; },
                                          30000));

  TALVENMIDI service(&makeSystemMidiBackend);
  service.start();
  ASSERT_TRUE(service.running());
  const std::string in = talvenPort("TALVEN In");
  ASSERT_FALSE(in.empty()) << jackPorts();
  EXPECT_FALSE(talvenPort("TALVEN Out").empty()) << jackPorts();

  // A controller of the test's own, joined to our input by the server.
  RtMidiOut keys(RtMidi::UNIX_JACK, "midi-test-keys");
  keys.openVirtualPort("keys");
  ASSERT_EQ(testenv::run(testenv::jackTool("jack_connect midi-test-keys:keys '" + in + "'")), 0);
  const std::vector<unsigned char> noteOn{0x90, 0x24, 0x64};
  EXPECT_TRUE(sendUntil([&] { keys.sendMessage(&noteOn); }, [&] { return !values.empty(); }));
  EXPECT_EQ(service.monitor(), "note/1/36 = 100");
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.front(), 100.0f / 127.0f);

  const QRegularExpression lamp("90 24 7f", QRegularExpression::CaseInsensitiveOption);
  QByteArray printed;
  EXPECT_TRUE(sendUntil([&] { service.sendFeedback("deck.a.playing", 1.0f); },
                        [&] {
                          dump.waitForReadyRead(20);
                          printed += dump.readAll();
                          return lamp.match(QString::fromLatin1(printed)).hasMatch();
                        }))
      << printed.toStdString();
  // The bytes left through a port of ours named "TALVEN Out".
  const std::string links = testenv::commandOutput(testenv::jackTool("jack_lsp -c"));
  EXPECT_NE(links.find("TALVEN Out\n   lamp-dump:input"), std::string::npos) << links;

  // A port made after the start is joined and bound at the next look at the ports.
  RtMidiOut late(RtMidi::UNIX_JACK, "late pad");
  late.openVirtualPort("out");
  EXPECT_TRUE(testenv::processEventsUntil([&] { return service.bound().value("late pad:out") == "late"; }, 30000))
      << service.sources().join(", ").toStdString();
  EXPECT_TRUE(service.sources().contains("late pad:out"));

  dump.terminate();
  dump.waitForFinished(10000);
  TALVENMIDI::handlers().clear();
}

TEST(MidiJack, WithoutJackOrTheAlsaSequencerMidiDoesNotRun) {
  // Outside the JACK guard the process's JACK server is one that does not exist.
  TALVENMIDI service(&makeSystemMidiBackend);
  service.start();
  if (::access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  EXPECT_FALSE(service.running());
  service.start();
  EXPECT_FALSE(service.running());
  service.sendFeedback("deck.a.playing", 1.0f);
}

}  // namespace

}  // namespace midi_jack_test
