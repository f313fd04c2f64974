// The pictures of scripts/screens.sh for the Tools tab and the overview
// pages, in English and German: main-tools.png (the tab as it is entered),
// tools-info.png (its overview page), tools-rig-preview.png (the rig's page,
// its button selected), tools-dupes.png (the duplicate finder with two groups
// found), tools-dupes-clean.png (a scan that found none), tools-fold-empty.png
// and tools-fold-ready.png (the fold pane fresh, then with a 5.1 mix dropped,
// binaural, expert settings open), tools-fold-running.png (its run held
// half-way), tools-fold-results.png (the 5.1 run's results, its slots loaded),
// tools-fold-results-stereo.png (a stereo mix's), tools-fold-error.png (a file
// that is no audio), tools-ref-empty.png, tools-ref-running.png and
// tools-ref-results.png (the reference pane fresh, measuring, and with a
// master, three references, their charts, cards, advice and slots) and
// convert-info.png (the Convert tab's overview).
#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "inspector/inspector_rows.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/view_over.h"
#include "studio/wiring.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "tools_tab_shots.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "support/strings_bundle.h"
#include "platform/audio_file.h"
#include "support/test_env.h"
#include "syscheck/convert_tab_view.h"
#include "tools/filetools/dupe_finder_model.h"
#include "tools/filetools/dupe_finder_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_view.h"
#include "tools/reference/reference_model.h"
#include "tools/reference/reference_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tools_screens_test {

namespace {

void writeTone(const std::string& path, double seconds, double hz) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  AudioFileWriteSettings settings;
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer);
  std::vector<float> samples(size_t(seconds * 48000));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.2f * float(std::sin(2 * M_PI * hz * double(i) / 48000));
  const float* planes[] = {samples.data(), samples.data()};
  ASSERT_TRUE(writer->write(planes, int64_t(samples.size())));
  ASSERT_TRUE(writer->close());
}

// A music folder with two sets of copies, and one without any.
std::pair<QString, QString> dupeFolders() {
  const std::string root = testenv::scratchFolder("dupe_screens");
  QDir(QString::fromStdString(root)).removeRecursively();
  for (const char* name : {"Music/Album/01 Intro.wav", "Music/Backup 2024/01 Intro.wav", "Music/Exports/Intro (final).wav"})
    writeTone(root + "/" + name, 6, 220);
  for (const char* name : {"Music/Album/02 Night Drive.wav", "Music/Downloads/02 Night Drive copy.wav"})
    writeTone(root + "/" + name, 4, 330);
  writeTone(root + "/Clean/Take 1.wav", 2, 440);
  writeTone(root + "/Clean/Take 2.wav", 2, 550);
  return {QString::fromStdString(root + "/Music"), QString::fromStdString(root + "/Clean")};
}

// The duplicate finder, chosen anew, after a scan of the folder.
void scanInPane(ToolsTabView& tab, const QString& folder) {
  QTest::mouseClick(tab.button(QStringLiteral("info")), Qt::LeftButton);
  QTest::mouseClick(tab.button(QStringLiteral("dupes")), Qt::LeftButton);
  auto* pane = qobject_cast<DupeFinderView*>(tab.paneView());
  ASSERT_TRUE(pane);
  pane->model().addRoot(folder);
  QTest::mouseClick(pane->findChild<QPushButton*>(QStringLiteral("du_scan")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([pane] { return pane->model().scanned() && pane->model().busy().isEmpty(); }));
}

// A run (of the fold or of the reference analysis) that waits half-way until the picture of it is taken.
struct HeldFold {
  std::mutex lock;
  std::condition_variable opened;
  bool held = false;
  void hold() {
    std::lock_guard guard(lock);
    held = true;
  }
  void release() {
    {
      std::lock_guard guard(lock);
      held = false;
    }
    opened.notify_all();
  }
};

// The fold as the program runs it, waiting at its first report from half-way on while held.
TLVFoldRunWork heldWork(const std::shared_ptr<HeldFold>& gate) {
  return [gate](const std::string& path, const TLVFoldSetup& setup, const TLVFoldProgress& progress) {
    return foldRunJob(path, setup, [gate, progress](const QString& text, double fraction) {
      progress(text, fraction);
      if (fraction < 0.5) return;
      std::unique_lock guard(gate->lock);
      gate->opened.wait(guard, [&gate] { return !gate->held; });
    });
  };
}

// The reference pane's analysis as the program runs it, waiting from half-way on while held.
TLVRefMeasure heldMeasure(const std::shared_ptr<HeldFold>& gate) {
  return [gate](const std::optional<std::string>& master, const std::vector<std::string>& references,
                const std::optional<TLVCodecPreset>& codec, const TLVRefProgress& progress, float target) {
    return measureReferenceSet(master, references, codec, [gate, progress](const QString& name, double fraction) {
      progress(name, fraction);
      if (fraction < 0.5) return;
      std::unique_lock guard(gate->lock);
      gate->opened.wait(guard, [&gate] { return !gate->held; });
    }, target);
  };
}

// Drops the files on the pane as the window system delivers them: the drag enters, then drops.
void dropOn(QWidget& pane, const std::vector<std::string>& files) { testenv::dropOn(pane, testenv::fileURLs(files)); }

// Loads the fold pane's slots anew (the player keeps an earlier run's until then).
void listenTo(FoldView& fold) {
  TALVENABPlayer::shared().load({}, 2, 48000);
  QTest::mouseClick(fold.findChild<QPushButton*>(QStringLiteral("rf_load_audio")), Qt::LeftButton);
}

// Runs the fold pane's file to its end and, when it succeeded, loads its slots.
void runAndListen(FoldView& fold) {
  QTest::mouseClick(fold.findChild<QPushButton*>(QStringLiteral("cc_run")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&fold] { return fold.model().done() && fold.model().busy().isEmpty(); }));
  if (fold.model().res().err.empty()) listenTo(fold);
}

}  // namespace

TEST(ToolsScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  wireConvertTab();
  // Three seconds of six channels of a quiet tone, as a 5.1 mix.
  const std::string mix = testenv::scratchFolder("tools_screens") + "/Concert Mix 5.1.wav";
  std::vector<float> tone(3 * 48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * std::sin(float(i) * 0.0576f);
  testenv::writeFloatWav(mix, std::vector<std::vector<float>>(6, tone));
  // Two seconds of a stereo mix, and a file that is no audio.
  std::vector<float> longer(96000);
  for (size_t i = 0; i < longer.size(); ++i) longer[i] = 0.1f * std::sin(float(i) * 0.0576f) * (1 + 0.5f * std::sin(float(i) * 0.0003f));
  const std::string stereo = testenv::scratchFolder("tools_screens") + "/Radio Edit.wav";
  testenv::writeFloatWav(stereo, {longer, std::vector<float>(longer.rbegin(), longer.rend())});
  const std::string notes = testenv::scratchFolder("tools_screens") + "/liner notes.txt";
  {
    QFile file(QString::fromStdString(notes));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio");
  }
  // A master and three references of the reference pane: noise shaped apart.
  const std::string master = testenv::scratchFolder("tools_screens") + "/Night Drive (master).wav";
  const std::vector<std::string> references = {testenv::scratchFolder("tools_screens") + "/Reference A.wav",
                                               testenv::scratchFolder("tools_screens") + "/Reference B.wav",
                                               testenv::scratchFolder("tools_screens") + "/Reference C.wav"};
  {
    uint32_t seed = 1;
    const auto noise = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(int32_t(seed)) / 2147483648.0f;
    };
    const float shapes[4][2] = {{0.3f, 0.5f}, {0.2f, 0.8f}, {0.5f, 0.3f}, {0.1f, 0.6f}};
    for (int file = 0; file < 4; ++file) {
      std::vector<float> left(96000), right(96000);
      float low = 0;
      for (size_t i = 0; i < left.size(); ++i) {
        const float white = noise();
        low += 0.02f * (white - low);
        left[i] = shapes[file][0] * white * 0.3f + shapes[file][1] * low * 2;
        right[i] = 0.9f * left[i] + 0.1f * noise() * shapes[file][0];
      }
      testenv::writeFloatWav(file == 0 ? master : references[size_t(file - 1)], {left, right});
    }
  }
  // The fold pane of the tab, its run held half-way while the picture is taken.
  const auto held = std::make_shared<HeldFold>();
  toolsPaneBuilders["fold"] = [held] {
    auto* model = new FoldModel(TALVENRefProfileStore::shared(), nullptr, heldWork(held));
    auto* pane = new FoldView(*model, TALVENABPlayer::shared());
    model->setParent(pane);
    return pane;
  };
  toolsPaneBuilders["ref"] = [held] {
    return viewOver<ReferenceView>(new ReferenceModel(TALVENABPlayer::shared(), nullptr, heldMeasure(held)));
  };
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  const auto [music, clean] = dupeFolders();
  noteOutputAsAfterStart();
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    // The shared controls look their texts up in the language of the application.
    TALVENLang::shared().setLanguage(QLatin1String(code));
    // The store names its built-in profiles in the language it loads them in, as at a start in that language.
    TALVENRefProfileStore::shared().loadAll();
    StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
    view.resize(1280, 820);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ToolsTabView* tab = testenv::reachToolsTab(view);
    ASSERT_TRUE(tab);
    testenv::saveScreen(view, QStringLiteral("main-tools") + suffix);
    QTest::mouseClick(tab->button(QStringLiteral("info")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("tools-info") + suffix);
    QTest::mouseClick(tab->button(QStringLiteral("rig")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("tools-rig-preview") + suffix);
    scanInPane(*tab, music);
    testenv::saveScreen(view, QStringLiteral("tools-dupes") + suffix);
    scanInPane(*tab, clean);
    testenv::saveScreen(view, QStringLiteral("tools-dupes-clean") + suffix);
    QTest::mouseClick(tab->button(QStringLiteral("fold")), Qt::LeftButton);
    auto* fold = qobject_cast<FoldView*>(tab->paneView());
    ASSERT_TRUE(fold);
    testenv::saveScreen(view, QStringLiteral("tools-fold-empty") + suffix);
    dropOn(*fold, {mix});
    ASSERT_EQ(fold->model().url(), QUrl::fromLocalFile(QString::fromStdString(mix)));
    QTest::mouseClick(fold->findChild<InspectorSegments*>(QStringLiteral("foldTarget"))->segment(QStringLiteral("binaural")),
                      Qt::LeftButton);
    auto* expert = fold->findChild<QCheckBox*>(QStringLiteral("fo_expert"));
    QTest::mouseClick(expert, Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("tools-fold-ready") + suffix);
    QTest::mouseClick(expert, Qt::LeftButton);
    held->hold();
    QTest::mouseClick(fold->findChild<QPushButton*>(QStringLiteral("cc_run")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([fold] { return fold->model().prog() >= 0.5; }));
    testenv::saveScreen(view, QStringLiteral("tools-fold-running") + suffix);
    held->release();
    ASSERT_TRUE(testenv::processEventsUntil([fold] { return fold->model().done() && fold->model().busy().isEmpty(); }));
    listenTo(*fold);
    testenv::saveScreen(view, QStringLiteral("tools-fold-results") + suffix);
    dropOn(*fold, {stereo});
    runAndListen(*fold);
    testenv::saveScreen(view, QStringLiteral("tools-fold-results-stereo") + suffix);
    dropOn(*fold, {notes});
    runAndListen(*fold);
    testenv::saveScreen(view, QStringLiteral("tools-fold-error") + suffix);
    TALVENABPlayer::shared().stop();

    QTest::mouseClick(tab->button(QStringLiteral("ref")), Qt::LeftButton);
    auto* ref = qobject_cast<ReferenceView*>(tab->paneView());
    ASSERT_TRUE(ref);
    testenv::saveScreen(view, QStringLiteral("tools-ref-empty") + suffix);
    dropOn(*ref, {master});
    held->hold();
    dropOn(*ref->findChild<QWidget*>(QStringLiteral("fileRow")), references);
    ASSERT_TRUE(testenv::processEventsUntil([ref] { return ref->model().prog() >= 0.5; }));
    testenv::saveScreen(view, QStringLiteral("tools-ref-running") + suffix);
    held->release();
    ASSERT_TRUE(testenv::processEventsUntil([ref] { return ref->model().busy().isEmpty(); }));
    QTest::mouseClick(ref->findChild<QPushButton*>(QStringLiteral("rf_load_audio")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([ref] { return ref->model().busy().isEmpty(); }));
    testenv::saveScreen(view, QStringLiteral("tools-ref-results") + suffix);
    TALVENABPlayer::shared().load({}, 2, 48000);

    QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
    auto* host = qobject_cast<ConvertTabView*>(view.content());
    ASSERT_TRUE(host);
    QTest::mouseClick(host->button(QStringLiteral("info")), Qt::LeftButton);
    testenv::saveScreen(view, QStringLiteral("convert-info") + suffix);
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  wireToolsTab();
  studioTabViews.tools = nullptr;
  studioTabViews.convert = nullptr;
  currentTab = TALVENMainTab::welcome;
}

}  // namespace tools_screens_test
