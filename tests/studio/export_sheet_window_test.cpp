// The export settings sheet in the export hub window as the program registers
// it: a click on each card with a sheet raises that sheet over the hub, Return
// runs the card's export once and Escape nothing; a layout chosen stays in the
// user defaults, a codec chosen lasts as long as its hub window.
#include "app/hub_card.h"
#include "export/hub/export_settings_sheet.h"
#include "export/hub/export_sheet_controls.h"
#include "export_hub_fixture.h"
#include "inspector/inspector_rows.h"
#include "inspector/pick.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

namespace export_sheet_window_test {

namespace {

struct Hub : ExportHubFixture {
  testenv::BundleLanguage english{QStringLiteral("en")};
  Hub() { QFile::remove(defaultsFile()); }
  static QString defaultsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TALVEN/user_defaults.json");
  }
};

HubCard* cardOf(const ExportHubView& view, const QString& titleKey) {
  for (HubCard* card : view.cards())
    if (card->content().titleKey == titleKey) return card;
  return nullptr;
}

// The sheet on screen over the hub, else null.
ExportSettingsSheet* sheetOver(const ExportHubView& view) {
  for (ExportSettingsSheet* sheet : view.findChildren<ExportSettingsSheet*>())
    if (sheet->isVisible()) return sheet;
  return nullptr;
}

// The card clicked; the sheet it raised.
ExportSettingsSheet* click(const ExportHubView& view, const QString& titleKey) {
  HubCard* card = cardOf(view, titleKey);
  EXPECT_NE(card, nullptr) << titleKey.toStdString();
  if (!card) return nullptr;
  QTest::mouseClick(card, Qt::LeftButton);
  QCoreApplication::processEvents();
  return sheetOver(view);
}

// A key in the sheet; then it is gone.
void press(const ExportHubView& view, ExportSettingsSheet* sheet, Qt::Key key) {
  ASSERT_NE(sheet, nullptr);
  QTest::keyClick(sheet, key);
  QCoreApplication::processEvents();
  EXPECT_EQ(sheetOver(view), nullptr);
  EXPECT_EQ(view.model().sheetKind(), "");
}

QComboBox* menuOf(const ExportSettingsSheet* sheet, const char* field) {
  auto* picker = sheet ? sheet->findChild<SheetPicker*>(QLatin1String(field)) : nullptr;
  return picker ? &picker->menu() : nullptr;
}

TEST(ExportSheetWindow, ACardRaisesItsSheetReturnExportsOnceEscapeNothing) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  const struct {
    const char* kind;
    const char* job;  // the job's title key, none for the video's picture panel
  } cases[] = {{"TLVD", "export_tlvd_job"}, {"ADM", "export_adm_job"}, {"IAB", "export_iab_job"},
               {"IAMF", "export_iamf_job"}, {"MCH", "export_mch_job"}, {"BIN", "export_bin_job"},
               {"AMBI", "export_ambi_job"}, {"VIDEO", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString key = QStringLiteral("exp_") + QString::fromLatin1(c.kind).toLower();
    hub.script.savePanelsShown.clear();
    hub.script.openPanelsShown.clear();

    ExportSettingsSheet* sheet = click(*view, key);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->parentWidget(), view);
    EXPECT_EQ(view->model().sheetKind(), QLatin1String(c.kind));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("title"))->text(), hub.en[key]);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("subtitle"))->text(), hub.en[key + QStringLiteral("_sheet")]);
    hub.script.fileAnswers = {std::nullopt};
    press(*view, sheet, Qt::Key_Return);
    if (c.job) {
      ASSERT_EQ(hub.script.savePanelsShown.size(), 1u);
      EXPECT_TRUE(hub.script.openPanelsShown.empty());
      EXPECT_EQ(hub.script.savePanelsShown[0].message, hub.panelMessage(c.job));
    } else {
      ASSERT_EQ(hub.script.openPanelsShown.size(), 1u);
      EXPECT_TRUE(hub.script.savePanelsShown.empty());
      EXPECT_EQ(hub.script.openPanelsShown[0].message, hub.en["exp_video_pick"]);
    }

    press(*view, click(*view, key), Qt::Key_Escape);
    EXPECT_EQ(hub.script.savePanelsShown.size() + hub.script.openPanelsShown.size(), 1u);
  }
}

TEST(ExportSheetWindow, ALayoutStaysTheCodecLastsAsLongAsItsWindow) {
  Hub hub;
  ExportHubView* view = hub.open();
  ASSERT_TRUE(view);
  ExportSettingsSheet* sheet = click(*view, QStringLiteral("exp_mch"));
  pick(menuOf(sheet, "mchLayout"), QStringLiteral("5.1"));
  press(*view, sheet, Qt::Key_Escape);
  std::string stored;
  ASSERT_EQ(testenv::run("jq -r .mchLayout '" + Hub::defaultsFile().toStdString() + "'", &stored), 0);
  EXPECT_EQ(stored, "5.1\n");

  sheet = click(*view, QStringLiteral("exp_tlvd"));
  pick(menuOf(sheet, "tlvdCodec"), QStringLiteral("PCM16 (uncompressed)"));
  press(*view, sheet, Qt::Key_Escape);
  EXPECT_EQ(view->model().tlvdCodec(), "pcm16");

  // A new hub window starts its window state afresh; the user defaults stay.
  hub.window()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(hub.window(), nullptr);
  view = hub.open();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->model().tlvdCodec(), "opus");
  sheet = click(*view, QStringLiteral("exp_tlvd"));
  EXPECT_EQ(menuOf(sheet, "tlvdCodec")->currentText(), "Opus (small)");
  press(*view, sheet, Qt::Key_Escape);
  sheet = click(*view, QStringLiteral("exp_mch"));
  EXPECT_EQ(menuOf(sheet, "mchLayout")->currentText(), "5.1");
  press(*view, sheet, Qt::Key_Escape);
}

}  // namespace

}  // namespace export_sheet_window_test
