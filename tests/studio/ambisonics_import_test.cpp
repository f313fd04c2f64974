// Sixteen channels that are third-order Ambisonics, in the running studio.
// NumPy writes the files (a hard-left noise encoded in ACN order with SN3D
// gains, as WAVE_FORMAT_EXTENSIBLE with the Ambisonic B-format sub-format, or
// with the plain PCM one) and judges the tracks the import wrote. The import
// hub's Ambisonics card opens the multichannel import: a file marked as
// Ambisonics, or one the user reads as HOA3, is decoded to 7.1.4, with the
// noise on the left speakers; an unmarked file read as it is offered stays
// 9.1.6. The loudness check refuses a marked file with a text and measures an
// unmarked one.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "import/hub/import_hub_view.h"
#include "program_fixture.h"
#include "support/strings_bundle.h"
#include "support/scripted_dialogs.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/loudness_check_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <sstream>

namespace ambisonics_import_test {

namespace {

// One second at 48 kHz, 24 bits, of noise at azimuth 90° (left) in third-order
// ACN/SN3D; `marked` writes the B-format GUID {00000001-0721-11d3-8644-c8c1ca000000}.
std::string writeHOA3(const std::string& path, bool marked) {
  const std::string script = R"(
import numpy as np, struct
rng = np.random.default_rng(7)
s = 0.1 * rng.standard_normal(48000)
X, Y, Z = 0.0, 1.0, 0.0
g = [1, Y, Z, X, 3**0.5*X*Y, 3**0.5*Y*Z, 0.5*(3*Z*Z-1), 3**0.5*X*Z, 3**0.5/2*(X*X-Y*Y),
     (5/8)**0.5*Y*(3*X*X-Y*Y), 15**0.5*X*Y*Z, (3/8)**0.5*Y*(5*Z*Z-1), 0.5*Z*(5*Z*Z-3),
     (3/8)**0.5*X*(5*Z*Z-1), 15**0.5/2*Z*(X*X-Y*Y), (5/8)**0.5*X*(X*X-3*Y*Y)]
x = np.outer(s, g)
q = np.clip(np.round(x * 8388608), -8388608, 8388607).astype('<i4')
data = q.reshape(-1).view(np.uint8).reshape(-1, 4)[:, :3].tobytes()
guid = bytes.fromhex('01000000' + ('2107d3118644c8c1ca000000' if MARKED else '00001000800000aa00389b71'))
fmt = struct.pack('<HHIIHHHHI', 0xFFFE, 16, 48000, 48000 * 48, 48, 24, 22, 24, 0) + guid
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
open(PATH, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
)";
  std::string filled = "PATH = '" + path + "'\nMARKED = " + (marked ? "True" : "False") + "\n" + script;
  EXPECT_EQ(testenv::runPython(filled), 0);
  return path;
}

// Each file's RMS in dBFS, as NumPy reads the PCM of its data chunk (24-bit
// integers or 32-bit floats, as its fmt chunk says).
std::map<std::string, double> levelsDBFS(const QString& folder) {
  std::map<std::string, double> levels;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files)) {
    const std::string script = R"(
import numpy as np, struct
b = open(PATH, 'rb').read()
chunks, i = {}, 12
while i + 8 <= len(b):
    n = struct.unpack('<I', b[i+4:i+8])[0]
    chunks[b[i:i+4]] = b[i+8:i+8+n]
    i += 8 + n + (n & 1)
fmt, data = chunks[b'fmt '], chunks[b'data']
tag, bits = struct.unpack('<H', fmt[:2])[0], struct.unpack('<H', fmt[14:16])[0]
if tag == 0xFFFE:
    tag = struct.unpack('<H', fmt[24:26])[0]
if tag == 3:
    v = np.frombuffer(data, dtype='<f4').astype(np.float64)
else:
    raw = np.frombuffer(data, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    v = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
    v = np.where(v >= 1 << 23, v - (1 << 24), v) / 8388608.0
p = np.mean(v * v)
print('%.2f' % (10 * np.log10(p) if p > 0 else -300))
)";
    std::string out;
    EXPECT_EQ(testenv::runPython("PATH = '" + (folder + QLatin1Char('/') + name).toStdString() + "'\n" + script, &out),
              0);
    levels[name.toStdString()] = testenv::numberIn(out);
  }
  return levels;
}

}  // namespace

TEST(AmbisonicsImport, SixteenChannelsMarkedOrReadAsHOA3BecomeThirdOrderAmbisonicsDecodedToSpeakers) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENWindowRegistry& windows = studio.app().windows();
  EditProject& edit = studio.edit();
  const std::string folder = testenv::scratchFolder("ambisonics-import");
  const std::string marked = writeHOA3(folder + "/Marked.wav", true);
  const std::string plain = writeHOA3(folder + "/Plain.wav", false);

  struct Case {
    const char* name;
    std::string file;
    QString offered;  // the reading chosen when the file is picked
    QString picked;   // the user's reading
    std::vector<std::string> labels;
  };
  const std::vector<std::string> bed714{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
  const Case cases[] = {
      {"marked", marked, QStringLiteral("ambi3"), QStringLiteral("ambi3"), bed714},
      {"picked by the user", plain, QStringLiteral("9.1.6"), QStringLiteral("ambi3"), bed714},
      {"unmarked, as offered", plain, QStringLiteral("9.1.6"), QStringLiteral("9.1.6"),
       {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Lw", "Rw", "Ltf", "Rtf", "Lts", "Rts", "Ltb", "Rtb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As the user goes: Import, then the hub's Ambisonics card.
    auto* hub = qobject_cast<ImportHubView*>(windows.open(QStringLiteral("importHub"))->content());
    ASSERT_TRUE(hub);
    const auto card = std::ranges::find_if(
        hub->cards(), [](const HubCard* each) { return each->content().titleKey == QLatin1String("imp_ambi"); });
    ASSERT_NE(card, hub->cards().end());
    QTest::mouseClick(*card, Qt::LeftButton);
    QPointer<TALVENSceneWindow> window = windows.window(QStringLiteral("mchImport"));
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    QWidget* sheet = window->content();
    script.fileAnswers = {QString::fromStdString(c.file)};
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
    auto* reading = sheet->findChild<QComboBox*>(QStringLiteral("choice"));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->currentData().toString(), c.offered);
    if (c.picked != c.offered) {
      // The picker's list, opened and walked with the keyboard as a user does.
      reading->setFocus();
      QTest::keyClick(reading, Qt::Key_Down);
    }
    ASSERT_EQ(reading->currentData().toString(), c.picked);
    const std::string project = testenv::scratchFolder(std::string("ambisonics-project-") + c.name);
    // The project of the case before is not saved; then the folder question's go-ahead.
    script.alertAnswers = edit.dirty() ? std::deque<int>{1, 0} : std::deque<int>{0};
    script.folderAnswers = {QString::fromStdString(project)};
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("go")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !window || !window->isVisible(); }));
    std::vector<std::string> labels;
    for (const EditTrack& track : edit.tracks()) labels.push_back(track.bedLabel);
    EXPECT_EQ(labels, c.labels);
    if (labels != bed714) continue;
    // Decoded, not split: the noise heard at hard left is on the left side speaker.
    std::map<std::string, double> levels = levelsDBFS(edit.projectDir() + QStringLiteral("/tracks"));
    const std::string base = QFileInfo(QString::fromStdString(c.file)).completeBaseName().toStdString();
    EXPECT_GT(levels[base + "_Lss.wav"] - levels[base + "_Rss.wav"], 10.0);
    EXPECT_GT(levels[base + "_L.wav"] - levels[base + "_R.wav"], 3.0);
  }
  setTalvenDialogs(nullptr);
}

TEST(AmbisonicsImport, TheLoudnessCheckRefusesAMarkedFileWithATextAndMeasuresAnUnmarkedOne) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  const std::string folder = testenv::scratchFolder("ambisonics-loudness");
  const std::string marked = writeHOA3(folder + "/Marked.wav", true);
  const std::string plain = writeHOA3(folder + "/Plain.wav", false);
  QAction* item = studio.menuItem("lc_menu");
  ASSERT_TRUE(item);
  item->trigger();
  TALVENSceneWindow* window = studio.app().windows().window(QStringLiteral("loudnessCheck"));
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
  auto* view = qobject_cast<LoudnessCheckView*>(window->content());
  ASSERT_TRUE(view);
  script.multiFileAnswers = {{QString::fromStdString(marked), QString::fromStdString(plain)}};
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("lc_add")), Qt::LeftButton);
  const LoudnessCheckModel& model = view->model();
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    return model.busy().isEmpty() && model.rows().size() == 2 && model.rows()[0].done && model.rows()[1].done;
  }));
  EXPECT_EQ(model.rows()[0].err,
            "The file is Ambisonics (B-format): its channels are no speakers, so its loudness cannot be measured. "
            "Decode it to a speaker layout first (Import ▸ Multichannel).");
  EXPECT_EQ(model.rows()[1].err, "");
  EXPECT_GT(model.rows()[1].lufs, -40.0f);
  setTalvenDialogs(nullptr);
}

}  // namespace ambisonics_import_test
