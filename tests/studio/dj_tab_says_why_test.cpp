// The DJ tab of the running studio as a newcomer meets it: at the main
// window's smallest size both decks, their channel strips and morph cards fit
// without a scroll range (in English and German, with the pictures
// dj-tab-min.png and dj-tab-min-de.png of scripts/screens.sh); a load the deck
// refuses says why on the deck, from the setlist and from a drop; and on the
// JACK test server a JACK MIDI port of the test's own shows as the controller
// that sends, and Learn binds its next control change to the control moved on
// screen, written to the learned map (read back by jq).
#include "app/iso_slider.h"
#include "core/prefs.h"
#include "dj/deck_panel.h"
#include "dj/dj_chip.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/dj_tab_view.h"
#include "dj/iso_slider_detent.h"
#include "dj/midi_learn.h"
#include "dj/midi_service.h"
#include "dj/setlist_bar_rows.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "player/music_library.h"
#include "program_fixture.h"
#include "support/jack_midi_sender.h"
#include "support/jack_test_server.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <unistd.h>

namespace dj_tab_says_why_test {

namespace {

DJTabView* enterDJ(StudioContentView& view) {
  QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::dj), Qt::LeftButton);
  return qobject_cast<DJTabView*>(view.content());
}

// The widget's rectangle in the coordinates of the window it shows in.
QRect inWindow(const QWidget& widget) {
  return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

}  // namespace

TEST(DJTabSaysWhy, AtTheMainWindowsSmallestSizeBothDecksFitWithoutScrolling) {
  const LanguageKept keptLanguage;
  RunningStudio studio;
  QWidget& window = studio.mainWindow();
  window.resize(window.minimumSize());
  auto* view = window.findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  QCoreApplication::processEvents();
  ASSERT_EQ(view->size(), QSize(1040, 680));
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    // The language as the settings set it; each visit of the tab builds its panels anew in it.
    TALVENPrefs::shared().setLanguage(QLatin1String(language));
    QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::play), Qt::LeftButton);
    DJTabView* tab = enterDJ(*view);
    ASSERT_TRUE(tab);
    studio.showOutputWarningAsAfterStart();  // the decks fit beside it too
    QCoreApplication::processEvents();
    auto* decks = tab->findChild<QScrollArea*>(QStringLiteral("dj_decks_area"));
    ASSERT_TRUE(decks);
    EXPECT_EQ(decks->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(decks->verticalScrollBar()->maximum(), 0);
    const QRect shown = inWindow(*decks->viewport());
    const QList<DJDeckPanel*> panels = tab->findChildren<DJDeckPanel*>();
    ASSERT_EQ(panels.size(), 2);
    for (DJDeckPanel* panel : panels) {
      for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        SCOPED_TRACE(label->objectName().toStdString() + " " + label->text().toStdString());
        EXPECT_LE(inWindow(*label).right(), window.width() - 1);
      }
      for (const char* part : {"dj_channel_strip", "dj_morph_card"}) {
        SCOPED_TRACE(part);
        QWidget* card = panel->findChild<QWidget*>(QLatin1String(part));
        ASSERT_TRUE(card);
        EXPECT_TRUE(shown.contains(inWindow(*card))) << "below the fold";
      }
    }
    testenv::saveScreen(window, QStringLiteral("dj-tab-min") +
                                    (QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString()));
  }
}

TEST(DJTabSaysWhy, ARefusedLoadSaysWhyOnItsDeck) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script script;
  QDir(musicLibraryRoot()).removeRecursively();
  ensureMusicLibraryFolders();
  RunningStudio studio;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  DJTabView* tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  const QString song = musicLibraryRoot() + QStringLiteral("/tracks/Song.wav");
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + song.toStdString() + "' synth 1 sine 440 gain -20");
  script.promptAnswers.push_back(QStringLiteral("Friday"));
  QTest::mouseClick(tab->findChild<QWidget*>("dj_setlist_new"), Qt::LeftButton);
  script.multiFileAnswers.push_back({song});
  QTest::mouseClick(tab->findChild<QWidget*>("dj_add_tracks"), Qt::LeftButton);
  const QList<DJDeckPanel*> panels = tab->findChildren<DJDeckPanel*>();
     ASSERT_EQ(panels.size(), 2);
  const QString why = QStringLiteral("Only .tlv project packages can be loaded onto a deck.");
  const auto refusal = [](DJDeckPanel* panel) { return panel->findChild<QLabel*>(QStringLiteral("dj_refusal")); };

  // A library item that is no package, double-clicked into the free deck A.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<DJSetItemRow*> rows = tab->findChildren<DJSetItemRow*>();
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseDClick(rows[0], Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return refusal(panels[0])->isVisible(); }));
  EXPECT_EQ(refusal(panels[0])->text(), why);
  EXPECT_FALSE(refusal(panels[1])->isVisible());

  // The same file dropped on deck B's header.
  QWidget* header = panels[1]->findChild<QWidget*>(QStringLiteral("dj_deck_header"));
  ASSERT_TRUE(header);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(song)});
  const QPoint at = header->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &enter);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &dropped);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return refusal(panels[1])->isVisible(); }));
  EXPECT_EQ(refusal(panels[1])->text(), why);
  // The whole reason is on screen.
  EXPECT_LE(inWindow(*refusal(panels[1])).right(), studio.mainWindow().width() - 1);

  // A package that loads takes the reason away.
  const QString package = djtest::makePackage("Opener.tlv", {{"k", "Kick"}});
  QMimeData good;
  good.setUrls({QUrl::fromLocalFile(package)});
  QDragEnterEvent enterGood(at, Qt::CopyAction, &good, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &enterGood);
  QDropEvent droppedGood(QPointF(at), Qt::CopyAction, &good, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &droppedGood);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return tab->model()->b().title == "Opener"; }));
  EXPECT_FALSE(refusal(panels[1])->isVisible());
  setTalvenDialogs(nullptr);
}

TEST(DJTabSaysWhy, LearnBindsTheNextControlChangeOfAJackMidiPortToTheControlMovedOnScreen) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  JackMidiSender controller("talven-learn-" + std::to_string(getpid()));
  ASSERT_TRUE(controller.ok());
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  DJTabView* tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  TALVENMIDI& midi = TALVENMIDI::shared();
  ASSERT_TRUE(midi.running());
  // The controller joins at the rescan.
  QTest::mouseClick(tab->findChild<DJChip*>("dj_midi_rescan"), Qt::LeftButton);
  ASSERT_TRUE(midi.sources().contains(QString::fromStdString(controller.port())));
  auto* monitor = tab->findChild<QLabel*>("dj_midi_monitor");
  const auto sendCC = [&](int value) {
    ASSERT_TRUE(controller.controlChange(5, 74, value));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return midi.monitor() == QStringLiteral("cc/5/74 = %1").arg(value); }));
  };

  // A control change arrives while no map binds the port: the header names the port.
  sendCC(10);
  EXPECT_FALSE(tab->findChild<QLabel*>("dj_midi_none")->isVisible());
  QStringList sending;
  for (QWidget* chip : tab->findChildren<QWidget*>("dj_midi_sending")) sending << chip->findChild<QLabel*>()->text();
  EXPECT_EQ(sending, QStringList{QString::fromStdString(controller.port())});

  // Learn, the knob, then the crossfader on screen.
  QTest::mouseClick(tab->findChild<DJChip*>("dj_midi_learn"), Qt::LeftButton);
  ASSERT_TRUE(midi.learning());
  EXPECT_EQ(monitor->text(), QStringLiteral("Move a control on the controller and the one on screen it should drive."));
  sendCC(40);
  EXPECT_FALSE(midi.learning());
  EXPECT_EQ(monitor->text(), QStringLiteral("cc/5/74: now move the control on screen it should drive."));
  IsoSlider* crossfader = tab->findChild<IsoSliderDetent*>("dj_crossfader")->slider();
  QTest::mouseClick(crossfader, Qt::LeftButton, {}, crossfader->thumbCentre(0).toPoint());
  EXPECT_EQ(monitor->text(), QStringLiteral("cc/5/74 now drives mix.xfade."));
  const std::string learned = TALVENMIDI::mapsFolder().toStdString() + "/" + kLearnedMapFile;
  EXPECT_EQ(testenv::commandOutput("jq -r '.match, (.rows[] | \"\\(.type) \\(.ch) \\(.num) \\(.mode) \\(.action)\")' '" +
                                   learned + "'"),
            "\ncc 5 74 abs mix.xfade\n");

  // From now on the knob moves the crossfader.
  DJModel* model = tab->model();
  sendCC(127);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model->xfade() == 1.0f; }));
  sendCC(0);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model->xfade() == 0.0f; }));
}

}  // namespace dj_tab_says_why_test
