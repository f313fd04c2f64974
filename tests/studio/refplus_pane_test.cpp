// The reference-plus pane in the running program: Ctrl+5 on the Tools tab
// builds it, two files chosen in its slots are compared by the program's own
// engine, and its editor button opens the profile editor window through the
// window registry. Also the pictures of scripts/screens.sh, in English and
// German: tools-refplus-empty.png (the pane as chosen),
// tools-refplus-result.png (a 7.1.4 mix against a stereo reference: lanes,
// fold card and findings, one chosen) and tools-refplus-error.png (a
// reference that is no audio).
#include "analysis/ref_profile_store.h"
#include "app/window_registry.h"
#include "mainwindow/studio_content_view.h"
#include "program_fixture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/reference/refplus_findings.h"
#include "tools/reference/refplus_model.h"
#include "tools/reference/refplus_view.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace refplus_pane_test {

namespace {

std::string folder() { return testenv::scratchFolder("refplus_studio"); }

// Four sections of eight seconds (quiet and dull, full, loud and bright,
// middling and dark) of one mono programme, in the order given.
std::string programme(const std::string& name, const std::vector<int>& order) {
  const std::string sections[] = {
      "synth 8 pinknoise lowpass 800 gain -32",
      "synth 8 pinknoise gain -14",
      "synth 8 pinknoise synth 8 sine mix 55 highpass 40 treble +8 gain -6",
      "synth 8 brownnoise gain -20",
  };
  std::string parts;
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string part = folder() + "/" + name + "_" + std::to_string(i) + ".wav";
    testenv::commandOutput("sox -R -n -r 48000 -c 1 -b 24 '" + part + "' " + sections[order[i]]);
    parts += " '" + part + "'";
  }
  const std::string joined = folder() + "/" + name + "_mono.wav";
  testenv::commandOutput("sox -R" + parts + " '" + joined + "'");
  return joined;
}

// A 7.1.4 mix of the programme: loud fronts and LFE, faint heights; and a
// stereo reference of the sections in another order and balance.
std::pair<std::string, std::string> mixAndReference() {
  const std::string mix = folder() + "/Night Drive 7.1.4.wav";
  testenv::commandOutput("sox -R '" + programme("mine", {0, 1, 2, 3}) + "' '" + mix +
                         "' remix 1v0.9 1v0.9 1v0.7 1v0.9 1v0.6 1v0.6 1v0.5 1v0.5 1v0.03 1v0.03 1v0.03 1v0.03");
  const std::string reference = folder() + "/Reference Master.wav";
  testenv::commandOutput("sox -R '" + programme("theirs", {1, 0, 2, 2, 3}) + "' '" + reference +
                         "' remix 1v0.7 1v0.7 bass -4 treble +3");
  return {mix, reference};
}

void choose(QWidget& pane, const char* slot, ScriptedDialogs::Script& script, const std::string& file) {
  script.fileAnswers.push_back(QString::fromStdString(file));
  QWidget* holder = pane.findChild<QWidget*>(QLatin1String(slot) + QStringLiteral("_slot"));
  ASSERT_TRUE(holder);
  QTest::mouseClick(holder->findChild<QPushButton*>(QStringLiteral("nt_choose")), Qt::LeftButton);
}

bool resultShown(const ReferencePlusModel& model) {
  return testenv::processEventsUntil([&model] {
    return model.busy().isEmpty() && (!model.res().mine.empty() || !model.res().err.empty());
  });
}

}  // namespace

TEST(ToolsTab, CtrlFiveComparesTwoFilesWithTheProgramsEngineAndOpensTheProfileEditor) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ToolsTabView* tab = testenv::reachToolsTab(studio.mainWindow());
  ASSERT_TRUE(tab);
  auto* pane = testenv::paneByKey<ReferencePlusView>(studio.mainWindow(), *tab, Qt::Key_5, QStringLiteral("refplus"));
  ASSERT_TRUE(pane);

  const auto [mix, reference] = mixAndReference();
  choose(*pane, "rp_yours", script, mix);
  choose(*pane, "rp_theirs", script, reference);
  ASSERT_TRUE(resultShown(pane->model()));
  const TLVRefPlusResult& r = pane->model().res();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.channels, 12);
  EXPECT_TRUE(r.fold.has_value());
  EXPECT_GE(r.mine.size(), 2u);
  EXPECT_TRUE(pane->findChild<QWidget*>(QStringLiteral("foldCard"))->isVisible());

  EXPECT_FALSE(studio.app().windows().window(QStringLiteral("profileEditor")));
  QTest::mouseClick(pane->findChild<QToolButton*>(QStringLiteral("pe_title")), Qt::LeftButton);
  EXPECT_TRUE(studio.app().windows().window(QStringLiteral("profileEditor")));
  setTalvenDialogs(nullptr);
}

TEST(RefPlusScreens, Pictures) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  const auto [mix, reference] = mixAndReference();
  const std::string notes = folder() + "/liner notes.txt";
  testenv::commandOutput("printf 'not audio\\n' > '" + notes + "'");
  // Once the layout requests of the last changes have run their course.
  const auto save = [](QWidget& view, const QString& name) {
    QTest::qWait(100);
    testenv::saveScreen(view, name);
  };
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    // The store names its built-in profiles in the language it loads them in, as at a start in that language.
    TALVENRefProfileStore::shared().loadAll();
    QTest::mouseClick(tab.button(QStringLiteral("refplus")), Qt::LeftButton);
    auto* pane = qobject_cast<ReferencePlusView*>(tab.paneView());
    ASSERT_TRUE(pane);
    save(view, QStringLiteral("tools-refplus-empty") + suffix);

    ReferencePlusModel& compared = pane->model();
    compared.chooseMine(QUrl::fromLocalFile(QString::fromStdString(mix)));
    compared.chooseRef(QUrl::fromLocalFile(QString::fromStdString(reference)));
    ASSERT_TRUE(resultShown(compared));
    ASSERT_EQ(compared.res().err, "");
    // The first finding of a section chosen, the page scrolled to the lanes.
    auto* findings = pane->findChild<RefPlusFindingsSection*>();
    ASSERT_TRUE(findings);
    for (RefPlusFindingCard* card : findings->cards())
      if (card->segment() >= 0) {
        QTest::mouseClick(card, Qt::LeftButton);
        break;
      }
    EXPECT_GE(compared.marked(), 0);
    QTest::qWait(100);
    auto* scroll = pane->findChild<QScrollArea*>(QStringLiteral("refplusScroll"));
    const QWidget* structure = pane->findChild<QWidget*>(QStringLiteral("structureSection"));
    scroll->verticalScrollBar()->setValue(structure->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
    save(view, QStringLiteral("tools-refplus-result") + suffix);

    compared.chooseRef(QUrl::fromLocalFile(QString::fromStdString(notes)));
    ASSERT_TRUE(resultShown(compared));
    scroll->verticalScrollBar()->setValue(0);
    save(view, QStringLiteral("tools-refplus-error") + suffix);
  });
}

}  // namespace refplus_pane_test
