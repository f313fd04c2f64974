// The export hub as the program registers it: the eleven cards in order with
// their symbols and texts, the columns of the grid by width, what a click,
// Space or Return on each kind of card does (the package, a card with a sheet,
// the card not there yet, the wish mail), clicks while a job runs, the focus
// ring, the job bar of a held job, and the object-limit alert.
#include "app/control_symbol.h"
#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/job_bar.h"
#include "export/hub/export_settings_sheet.h"
#include "export_hub_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <tuple>

namespace export_hub_test {

namespace {

// The hub with the shipped English texts.
struct Hub : ExportHubFixture {
  testenv::BundleLanguage english{QStringLiteral("en")};
};

HubCard* cardOf(ExportHubView& view, const char* titleKey) {
  for (HubCard* card : view.cards())
    if (card->content().titleKey == QLatin1String(titleKey)) return card;
  return nullptr;
}

// Some pixel of the symbol is drawn.
bool drawn(const QString& symbol) {
  const QImage image = controlSymbol(symbol, 15, Qt::white, 1).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

// The texts the job bar shows.
QStringList shownTexts(const TALVENJobBar& bar) {
  QStringList texts;
  for (const QLabel* label : bar.findChildren<QLabel*>())
    if (!label->isHidden()) texts << label->text();
  return texts;
}

}  // namespace

TEST(ExportHub, ElevenCardsInOrderWithTheirSymbolsAndTexts) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  EXPECT_GE(view->minimumWidth(), 540);
  EXPECT_GE(view->minimumHeight(), 420);
  EXPECT_EQ(hub.window()->windowTitle(), hub.en["export_title"]);
  struct Card {
    const char* symbol;
    const char* title;
    bool enabled;
  };
  const Card table[] = {{"shippingbox.fill", "exp_tlv", true},
                        {"antenna.radiowaves.left.and.right", "exp_tlvd", true},
                        {"waveform.badge.plus", "exp_adm", true},
                        {"globe", "exp_iamf", true},
                        {"rectangle.split.3x1", "exp_mch", true},
                        {"headphones", "exp_bin", true},
                        {"circle.hexagongrid", "exp_ambi", true},
                        {"film.stack", "exp_iab", true},
                        {"film", "exp_video", true},
                        {"dot.radiowaves.left.and.right", "exp_alive", false},
                        {"bubble.left.and.text.bubble.right", "exp_wish", true}};
  ASSERT_EQ(view->cards().size(), std::size(table));
  for (size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(table[i].title);
    const HubCard& card = *view->cards()[i];
    const QString title = QLatin1String(table[i].title);
    EXPECT_EQ(card.content().symbol, QLatin1String(table[i].symbol));
    EXPECT_TRUE(drawn(card.content().symbol));
    EXPECT_EQ(card.content().titleKey, title);
    EXPECT_FALSE(hub.en[title].isEmpty());
    EXPECT_FALSE(hub.en[title + QStringLiteral("_d")].isEmpty());
    EXPECT_EQ(card.titleText(), hub.en[title]);
    EXPECT_EQ(card.descriptionText(), hub.en[title + QStringLiteral("_d")]);
    EXPECT_EQ(card.isEnabled(), table[i].enabled);
    EXPECT_EQ(card.badgeShown(), !table[i].enabled);
    EXPECT_EQ(card.toolTip(), table[i].enabled ? QString() : hub.en["imp_soon_hint"]);
  }
  EXPECT_EQ(cardOf(*view, "exp_alive")->badgeText(), hub.en["imp_soon"]);
  const QString header = view->widget()->findChild<QLabel*>(QStringLiteral("hubTitle"))->text();
  EXPECT_EQ(header, hub.en["export_title"].toUpper());
  EXPECT_EQ(view->widget()->findChild<QLabel*>(QStringLiteral("hubSubtitle"))->text(), hub.en["export_sub"]);
}

TEST(ExportHub, ColumnsFollowTheWidthInBothLanguages) {
  ExportHubFixture hub;
  for (const char* code : {"en", "de"}) {
    SCOPED_TRACE(code);
    testenv::BundleLanguage language{QLatin1String(code)};
    ExportHubView* view = hub.open();
    ASSERT_TRUE(view);
    TALVENSceneWindow* window = hub.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const std::pair<int, int> widths[] = {{540, 2}, {783, 2}, {784, 3}, {1035, 3}, {1036, 4}};
    for (const auto& [width, columns] : widths) {
      SCOPED_TRACE(width);
      window->resize(width + window->width() - view->width(), 700);
      ASSERT_TRUE(testenv::processEventsUntil([&] { return view->width() == width; }));
      // The grid stands between the insets of 20.
      ASSERT_TRUE(testenv::processEventsUntil([&] { return view->grid().width() == width - 40; }));
      EXPECT_EQ(view->grid().columnCount(), columns);
      // The first row holds that many cards once the grid's layout has placed
      // them, each at least 240 wide: no title asks for more.
      const auto& cards = view->cards();
      const auto count = static_cast<size_t>(columns);
      EXPECT_TRUE(testenv::processEventsUntil([&] {
        return cards[0]->y() == cards[count - 1]->y() && cards[count]->y() > cards[0]->y() &&
               cards[count - 1]->x() > cards[0]->x();
      }));
      for (size_t i = 0; i < count; ++i) {
        EXPECT_GE(cards[i]->width(), 240) << i;
        EXPECT_GE(cards[i]->height(), 84) << i;
      }
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(ExportHub, CardsRunTheirCommands) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  ExportHubModel& model = view->model();
  QSignalSpy sheets(&model, &ExportHubModel::sheetKindChanged);

  // The package asks for its file at once and opens no sheet; so does Return on it.
  hub.script.fileAnswers = {std::nullopt, std::nullopt};
  QTest::mouseClick(cardOf(*view, "exp_tlv"), Qt::LeftButton);
  cardOf(*view, "exp_tlv")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(cardOf(*view, "exp_tlv"), Qt::Key_Return);
  ASSERT_EQ(hub.script.savePanelsShown.size(), 2u);
  EXPECT_EQ(hub.script.savePanelsShown[0].message, hub.panelMessage("export_tlv_job"));
  EXPECT_TRUE(sheets.isEmpty());

  // A card with a sheet names it and raises the sheet, whose Return exports:
  // ADM asks for its file. Space presses the card too.
  const auto returnInSheet = [&] {
    ExportSettingsSheet* sheet = nullptr;
    for (ExportSettingsSheet* up : view->findChildren<ExportSettingsSheet*>())
      if (up->isVisible()) sheet = up;
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Return);
  };
  hub.script.fileAnswers = {std::nullopt, std::nullopt};
  QTest::mouseClick(cardOf(*view, "exp_adm"), Qt::LeftButton);
  ASSERT_GE(sheets.size(), 1);
  EXPECT_EQ(sheets.first().first().toString(), "ADM");
  returnInSheet();
  ASSERT_EQ(hub.script.savePanelsShown.size(), 3u);
  cardOf(*view, "exp_adm")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(cardOf(*view, "exp_adm"), Qt::Key_Space);
  returnInSheet();
  ASSERT_EQ(hub.script.savePanelsShown.size(), 4u);
  EXPECT_EQ(hub.script.savePanelsShown[2].message, hub.panelMessage("export_adm_job"));
  EXPECT_EQ(hub.script.savePanelsShown[3].message, hub.panelMessage("export_adm_job"));
  EXPECT_EQ(model.sheetKind(), "");

  // The card not there yet: no focus, and neither a click nor a key does anything.
  HubCard* alive = cardOf(*view, "exp_alive");
  sheets.clear();
  alive->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(alive->hasFocus());
  QTest::mouseClick(alive, Qt::LeftButton);
  QTest::keyClick(alive, Qt::Key_Space);
  QTest::keyClick(alive, Qt::Key_Return);
  EXPECT_TRUE(sheets.isEmpty());
  EXPECT_EQ(hub.script.savePanelsShown.size(), 4u);
  EXPECT_TRUE(hub.opened.empty());

  // The wish card hands the maker's mail address to the open-URL hook.
  QTest::mouseClick(cardOf(*view, "exp_wish"), Qt::LeftButton);
  ASSERT_EQ(hub.opened.size(), 1u);
  EXPECT_EQ(hub.opened[0].scheme(), "mailto");
  EXPECT_EQ(hub.opened[0].path(), "studio@talven.example");

  // While a job runs every card stays enabled and no click does anything; the
  // job bar shows its title, 42 % and the time left, and goes with the job.
  HeldMultichannelWriter held(model);
  hub.script.fileAnswers = {QString::fromStdString(testenv::scratchFolder("export_hub")) + "/Held.wav"};
  model.runCommand(QStringLiteral("MCH_GO"));
  ASSERT_EQ(model.busy(), hub.en["export_mch_job"]);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model.prog() == 0.42 && !model.eta().isEmpty(); }));
  EXPECT_FALSE(view->jobBar().isHidden());
  const QStringList shown = shownTexts(view->jobBar());
  EXPECT_TRUE(shown.contains(hub.en["export_mch_job"])) << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("42% \u00B7 ") + model.eta())) << shown.join('|').toStdString();
  sheets.clear();
  for (HubCard* card : view->cards()) {
    SCOPED_TRACE(card->content().titleKey.toStdString());
    EXPECT_EQ(card->isEnabled(), card->content().titleKey != "exp_alive");
    QTest::mouseClick(card, Qt::LeftButton);
  }
  EXPECT_TRUE(sheets.isEmpty());
  EXPECT_EQ(hub.script.savePanelsShown.size(), 5u);
  EXPECT_EQ(hub.opened.size(), 1u);
  held.release();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty(); }));
  EXPECT_TRUE(view->jobBar().isHidden());
}

TEST(ExportHub, TabDrawsTheRingAroundTheFocusedCardOnly) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  TALVENSceneWindow* window = hub.window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const auto& cards = view->cards();
  const auto rings = [&] {
    std::vector<QString> ringed;
    for (const HubCard* card : cards)
      if (card->ringShown()) ringed.push_back(card->content().titleKey);
    return ringed;
  };
  EXPECT_TRUE(rings().empty());
  cards[0]->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(rings(), std::vector<QString>{"exp_tlv"});
  // Tab walks the enabled cards; the one not there yet is passed over.
  const char* walk[] = {"exp_tlvd", "exp_adm", "exp_iamf", "exp_mch", "exp_bin", "exp_ambi", "exp_iab", "exp_video",
                        "exp_wish"};
  for (const char* next : walk) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(view->model().focusedCard(), QLatin1String(next));
    EXPECT_EQ(rings(), std::vector<QString>{QLatin1String(next)});
  }
}

TEST(ExportHub, TheObjectLimitAlert) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  ExportHubModel& model = view->model();
  const auto message = [&](int count, const char* fmt, int budget, const char* layout) {
    return QString(hub.en["red_body"]).arg(count).arg(QLatin1String(fmt)).arg(budget).arg(QLatin1String(layout)) +
           QStringLiteral("\n\n") + hub.en["red_note"];
  };
  auto& alerts = hub.script.alertsShown;
  auto& panels = hub.script.savePanelsShown;

  // 119 objects for ADM: the alert names the 7.1.2 bed the job folds into; cancelled, nothing is asked or parked.
  hub.objects(119);
  hub.script.alertAnswers = {0};
  model.runCommand(QStringLiteral("ADM_GO"));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, hub.en["red_title"]);
  EXPECT_EQ(alerts[0].informativeText, message(119, "ADM", 118, "7.1.2"));
  EXPECT_EQ(alerts[0].buttons, (QStringList{hub.en["red_cancel"], hub.en["red_go"]}));
  EXPECT_EQ(alerts[0].escapeButton, 0);
  EXPECT_TRUE(panels.empty());
  EXPECT_FALSE(model.hasReduceGo());
  EXPECT_FALSE(model.reduceInfo());

  // Go, arriving twice (once while the alert is still up): one save panel.
  hub.script.alertAnswers = {1};
  hub.script.fileAnswers = {std::nullopt};
  hub.script.onAlert = [&] { model.acceptReduction(); };
  model.runCommand(QStringLiteral("ADM_GO"));
  hub.script.onAlert = nullptr;
  EXPECT_EQ(alerts.size(), 2u);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].message, hub.panelMessage("export_adm_job"));
  EXPECT_FALSE(model.hasReduceGo());
  EXPECT_FALSE(model.reduceInfo());

  // 129 objects for IAB: 128 and the 7.1.4 bed. An alert closed otherwise parks nothing,
  // and a later one never runs an older start.
  hub.objects(129);
  hub.script.alertAnswers = {-1, 0, 1};
  hub.script.fileAnswers = {std::nullopt};
  model.runCommand(QStringLiteral("IAB_GO"));
  model.runCommand(QStringLiteral("ADM_GO"));
  model.runCommand(QStringLiteral("IAB_GO"));
  ASSERT_EQ(alerts.size(), 5u);
  EXPECT_EQ(alerts[2].informativeText, message(129, "IAB", 128, "7.1.4"));
  EXPECT_EQ(alerts[3].informativeText, message(129, "ADM", 118, "7.1.2"));
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[1].message, hub.panelMessage("export_iab_job"));
  EXPECT_FALSE(model.hasReduceGo());

  // At the budget no alert stands between the command and its file.
  for (const auto& [objects, command, job] : {std::tuple{118, "ADM_GO", "export_adm_job"},
                                              std::tuple{128, "IAB_GO", "export_iab_job"}}) {
    SCOPED_TRACE(command);
    hub.objects(objects);
    hub.script.fileAnswers = {std::nullopt};
    model.runCommand(QLatin1String(command));
    EXPECT_EQ(alerts.size(), 5u);
    EXPECT_EQ(panels.back().message, hub.panelMessage(job));
  }
  EXPECT_EQ(panels.size(), 4u);
}

}  // namespace export_hub_test
