// The play tab's transport bar and info panel under QtTest over the model on
// a scripted object mixer: the scrub slider seeks once on release, the times,
// the envelope strip under the slider for a streamable package (its playhead
// on the item's own time), and the panel's cover, title and lines.
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "mixer/offline_render.h"
#include "player/envelope_strip.h"
#include "player/line_limited_label.h"
#include "player/player_deck_fixture.h"
#include "player/player_info_panel.h"
#include "player/player_lift_menu.h"
#include "player/player_transport_bar.h"
#include "player/player_transport_groups.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>

namespace player_now_playing_test {

namespace {

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

std::string pngBytes(const QColor& colour, QSize size = {40, 20}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor centreOf(QWidget* widget) {
  return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
}

// Both languages: each screen in English, then its "-de" twin.
template <typename Shoot>
void inBothLanguages(Shoot shoot) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    announceLanguageChange();
    QCoreApplication::processEvents();
    shoot(QString::fromLatin1(suffix));
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  announceLanguageChange();
  QCoreApplication::processEvents();
}

}  // namespace

class PlayerTransportBarTest : public PlayerDeckTest {
 protected:
  void SetUp() override {
    PlayerDeckTest::SetUp();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }
  void TearDown() override {
    bar_.reset();
    PlayerDeckTest::TearDown();
  }
  PlayerTransportBar& showBar(PlayerTabModel& model) {
    bar_ = std::make_unique<PlayerTransportBar>(model);
    bar_->setStyleSheet(QStringLiteral("background: #1c1c1e;"));
    bar_->resize(900, 60);
    bar_->show();
    QCoreApplication::processEvents();
    return *bar_;
  }
  // The playhead once the mixer has taken its commands (one block, paused).
  int64_t appliedPlayhead() {
    const bool playing = mixer.isPlaying;
    mixer.isPlaying = false;
    renderOffline(mixer, 96, 96, 2);
    mixer.isPlaying = playing;
    return mixer.masterPlayhead.load();
  }
  // The ticker runs as in the program until the label shows the text.
  bool shows(PlayerTabModel& model, QLabel* label, const char* text) {
    model.ticker().start();
    const bool shown = testenv::processEventsUntil([&] { return label->text() == QLatin1String(text); }, 3000);
    model.ticker().stop();
    return shown;
  }
  std::unique_ptr<PlayerTransportBar> bar_;
};

// A deck of 200 s that crossed in at 180 s on the mixer's timeline: dragging
// the slider seeks nothing; the release seeks once to 180 s + the share of 200 s.
TEST_F(PlayerTransportBarTest, DraggingSeeksNothingUntilTheReleaseSeeksTheDeckOnce) {
  PlayerTabModel& model = makeDeckModel();
  talvenQueueAdd(cachedPackage(QStringLiteral("first"), 180.0, {"a"}));
  talvenQueueAdd(cachedPackage(QStringLiteral("second"), 200.0, {"b"}));
  startAndSettle(0);
  runFade(model);
  playheadAt(179.8);
  model.tick();  // arms the next deck at 179.8 + 0.2 s
  settle();
  ASSERT_TRUE(model.nextDeck());
  playheadAt(180.0);
  model.tick();  // hands over
  ASSERT_EQ(model.activeIndex(), 1);
  ASSERT_DOUBLE_EQ(model.deckStart(), 180.0);
  ASSERT_DOUBLE_EQ(model.deckDuration(), 200.0);

  PlayerTransportBar& bar = showBar(model);
  EXPECT_FALSE(bar.envelopeStrip()->isVisible());
  QSlider* slider = bar.scrubSlider();
  const int64_t before = appliedPlayhead();
  const int y = slider->height() / 2;
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, y));
  EXPECT_TRUE(model.isScrubbing());
  int x = 2;
  for (; x < slider->width() - 2 && slider->value() < 5000; x += 3) QTest::mouseMove(slider, QPoint(x, y));
  const double dragged = model.scrubProgress();
  EXPECT_NEAR(dragged, 0.5, 0.02);
  model.tick();  // the tick leaves the slider's value alone
  EXPECT_DOUBLE_EQ(model.scrubProgress(), dragged);
  EXPECT_EQ(appliedPlayhead(), before) << "a seek during the drag";
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x - 3, y));
  EXPECT_FALSE(model.isScrubbing());
  EXPECT_EQ(appliedPlayhead(), std::llround((180.0 + model.scrubProgress() * 200.0) * 48000));
  EXPECT_NEAR(static_cast<double>(mixer.masterPlayhead.load()) / 48000, 280.0, 4.0);

  // The times: the deck's own elapsed time and length; before its start 00:00.
  playheadAt(180.0 + 75.4);
  EXPECT_TRUE(shows(model, bar.elapsedLabel(), "01:15"));
  EXPECT_EQ(bar.durationLabel()->text(), "03:20");
  playheadAt(170.0);
  EXPECT_TRUE(shows(model, bar.elapsedLabel(), "00:00"));
}

TEST_F(PlayerTransportBarTest, TheBarsPiecesAndTheirLooks) {
  PlayerTabModel& model = makeDeckModel();
  PlayerTransportBar& bar = showBar(model);
  auto* row = qobject_cast<QHBoxLayout*>(bar.layout());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->spacing(), 16);
  const std::vector<QWidget*> pieces = {static_cast<QWidget*>(bar.buttons()), bar.elapsedLabel(), bar.scrubZone(),
                                        bar.durationLabel(), static_cast<QWidget*>(bar.options())};
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row->itemAt(static_cast<int>(i))->widget(), pieces[i]);
    EXPECT_NEAR(pieces[i]->geometry().center().y(), bar.height() / 2, 1);
    if (i > 0) {
      EXPECT_EQ(pieces[i]->x() - pieces[i - 1]->geometry().right() - 1, 16);
    }
  }
  for (QLabel* time : {bar.elapsedLabel(), bar.durationLabel()}) {
    EXPECT_EQ(time->width(), 46);
    EXPECT_EQ(time->text(), "00:00");
    EXPECT_EQ(time->font().pixelSize(), 11);
    EXPECT_TRUE(QFontInfo(time->font()).fixedPitch());
    EXPECT_EQ(time->palette().color(QPalette::WindowText), white(0.6));
  }
  EXPECT_TRUE(bar.elapsedLabel()->alignment() & Qt::AlignRight);
  EXPECT_TRUE(bar.durationLabel()->alignment() & Qt::AlignLeft);
  EXPECT_EQ(bar.scrubSlider()->palette().color(QPalette::Highlight), themeColor(QStringLiteral("accent")));
  EXPECT_EQ(bar.scrubZone()->height(), bar.scrubSlider()->height());
}

// A streamable package brings its envelope: the strip lies under the slider,
// which shows at 55 %; the strip's playhead follows the item's own elapsed
// time over its length (a stale global transport length changes nothing).
TEST_F(PlayerTransportBarTest, AStreamablePackageShowsItsEnvelopeUnderAHalfTransparentSlider) {
  PlayerTabModel& model = makeDeckModel();
  talvenQueueAdd(streamable(QStringLiteral("s.tlvd"), 30, std::nullopt, true));
  talvenQueueAdd(cachedPackage(QStringLiteral("plain"), 10.0, {"a"}));
  PlayerTransportBar& bar = showBar(model);
  transportDuration = 999.0;
  startAndSettle(0);
  ASSERT_TRUE(model.nowEnvelope());
  QCoreApplication::processEvents();

  TALVENEnvelopeStrip* strip = bar.envelopeStrip();
  QWidget* zone = bar.scrubZone();
  auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(bar.scrubSlider()->graphicsEffect());
  ASSERT_TRUE(opacity);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(zone->height(), 44);
  EXPECT_EQ(strip->geometry(), QRect(6, 0, zone->width() - 12, 44));
  EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_DOUBLE_EQ(opacity->opacity(), 0.55);
  EXPECT_EQ(strip->envelope().columns, 2);
  EXPECT_EQ(strip->toolTip(), localized(QStringLiteral("env_measured")));
  EXPECT_TRUE(strip->redrawTimer().isActive());

  // 60 s of 120: the playhead at the strip's middle.
  playheadAt(60.0);
  const QImage image = strip->grab().toImage();
  const QColor surface = themeColor(QStringLiteral("surface"));
  int brightest = -1;
  double most = 0;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, 11);
    const double d = std::abs(c.red() - surface.red()) + std::abs(c.green() - surface.green()) +
                     std::abs(c.blue() - surface.blue());
    if (d > most) {
      most = d;
      brightest = x;
    }
  }
  EXPECT_NEAR(brightest, image.width() / 2, 1);
  EXPECT_TRUE(shows(model, bar.elapsedLabel(), "01:00"));
  EXPECT_EQ(bar.durationLabel()->text(), "02:00");
  inBothLanguages([&](const QString& suffix) {
    testenv::saveScreen(bar, QStringLiteral("player-transport-envelope") + suffix);
  });

  // The next item has no envelope: the plain slider again.
  model.playItem(1);
  settle();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(strip->redrawTimer().isActive());
  EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
  EXPECT_EQ(zone->height(), bar.scrubSlider()->height());
  playheadAt(4.0);
  model.tick();
  EXPECT_TRUE(shows(model, bar.elapsedLabel(), "00:04"));
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(bar, QStringLiteral("player-transport") + suffix); });
}

class PlayerInfoPanelTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script_));
    PlayerItemJobs jobs = countingJobs();
    jobs.loadCover = playerItemJobs().loadCover;
    makeModel(std::move(jobs)).ticker().stop();
    panel_ = std::make_unique<PlayerInfoPanel>(*model_);
    panel_->setStyleSheet(QStringLiteral("background: #1c1c1e;"));
    panel_->resize(260, 520);
    panel_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    panel_.reset();
    setTalvenDialogs(nullptr);
    PlayerTabTest::TearDown();
  }
  // The cover's context menu as the user opens it; none when it offers nothing.
  QMenu* openCoverMenu() {
    PlayerCoverView* cover = panel_->cover();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100), cover->mapToGlobal(QPoint(100, 100)));
    QCoreApplication::sendEvent(cover, &event);
    QCoreApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  ScriptedDialogs::Script script_;
  std::unique_ptr<PlayerInfoPanel> panel_;
};

TEST_F(PlayerInfoPanelTest, NothingCurrentShowsThePlaceholderAndNothingPlayingWithoutAMenu) {
  PlayerCoverView* cover = panel_->cover();
  EXPECT_EQ(cover->size(), QSize(200, 200));
  EXPECT_TRUE(cover->showsPlaceholder());
  EXPECT_EQ(panel_->title()->text(), localized(QStringLiteral("player_nothing")));
  EXPECT_TRUE(panel_->infoLines().isEmpty());
  EXPECT_EQ(openCoverMenu(), nullptr);
  // The gradient runs from the accent at the top left to the glow at the bottom right.
  const QImage image = cover->grab().toImage();
  EXPECT_TRUE(near(image.pixelColor(12, 12), themeColor(QStringLiteral("accent")), 24));
  EXPECT_TRUE(near(image.pixelColor(187, 187), themeColor(QStringLiteral("glow")), 24));
  EXPECT_TRUE(near(image.pixelColor(0, 0), QColor(0x1c, 0x1c, 0x1e), 8)) << "the corner is rounded off";
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(*panel_, QStringLiteral("player-info-empty") + suffix); });
}

// A streamable package with its own cover: the panel loads it when the item
// becomes current; an assigned cover wins; once its file is gone the
// package's shows again. The title is cut at two lines; the lines below it
// are smaller and dimmer after the first.
TEST_F(PlayerInfoPanelTest, TheCurrentItemsCoverTitleAndLines) {
  const QString package = fresh(QStringLiteral("A title long enough that it cannot fit in two lines of the info "
                                               "panel however the words are broken up.TLVD"));
  makeZip(package, {{"manifest.json",
                     R"({"package": {"title": "t", "author": "Someone", "album": "An album", "year": 2024}})"},
                    {"index.json", R"({"duration": 4.0, "count": 1, "list": [{"i": 0, "t": 0, "off": 0, "len": 0, "l0": 0}]})"},
                    {"data.bin", std::string(16, '\0')},
                    {"cover.png", pngBytes(Qt::red)}});
  talvenQueueAdd(package);
  model_->playItem(0);
  settle();
  ASSERT_TRUE(model_->tlvdCovers().contains(package));
  PlayerCoverView* cover = panel_->cover();
  EXPECT_FALSE(cover->showsPlaceholder());
  EXPECT_TRUE(near(centreOf(cover), Qt::red));
  // Scaled to fill: the wide image covers the square's top and bottom too.
  EXPECT_TRUE(near(cover->grab().toImage().pixelColor(100, 3), Qt::red));

  const QString title = panel_->title()->text();
  EXPECT_EQ(title.count(QLatin1Char('\n')), 1) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QChar(0x2026))) << title.toStdString();
  EXPECT_EQ(panel_->title()->font().pixelSize(), 15);
  EXPECT_EQ(panel_->title()->font().weight(), QFont::DemiBold);

  const QList<LineLimitedLabel*> lines = panel_->infoLines();
  ASSERT_EQ(lines.size(), model_->nowInfo().size());
  ASSERT_GE(lines.size(), 2);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]->fullText(), model_->nowInfo()[i]);
    EXPECT_EQ(lines[i]->font().pixelSize(), i == 0 ? 12 : 11);
    EXPECT_EQ(lines[i]->font().weight(), i == 0 ? QFont::Medium : QFont::Normal);
    EXPECT_EQ(lines[i]->palette().color(QPalette::WindowText), white(i == 0 ? 0.8 : 0.45));
    if (i > 0) {
      EXPECT_EQ(lines[i]->y() - lines[i - 1]->geometry().bottom() - 1, 3);
    }
  }
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(*panel_, QStringLiteral("player-info") + suffix); });

  // The cover's menu assigns a cover: it shows instead of the package's.
  const QString blue = fresh(QStringLiteral("blue.png"));
  ASSERT_TRUE(QImage::fromData(QByteArray::fromStdString(pngBytes(Qt::blue))).save(blue));
  script_.fileAnswers.push_back(blue);
  QMenu* menu = openCoverMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* assign = menu->actions().front();
  EXPECT_EQ(assign->text(), localized(QStringLiteral("player_assign_cover")));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(assign).center());
  QCoreApplication::processEvents();
  ASSERT_EQ(script_.openPanelsShown.size(), 1u);
  const QString filters = script_.openPanelsShown.front().nameFilters.join(QLatin1Char(' '));
  for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.webp"}) EXPECT_TRUE(filters.contains(QLatin1String(pattern))) << pattern;
  EXPECT_EQ(model_->coverMap().value(package), blue);
  EXPECT_TRUE(near(centreOf(cover), Qt::blue));

  ASSERT_TRUE(QFile::remove(blue));
  model_->bumpRev();
  EXPECT_TRUE(near(centreOf(cover), Qt::red));
}

}  // namespace player_now_playing_test
