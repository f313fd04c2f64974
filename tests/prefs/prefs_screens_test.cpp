// Renders the settings window into scripts/screens.sh's folder:
// settings-general.png, settings-appearance.png, settings-appearance-palette.png
// (the colour grid open), settings-appearance-theme.png (scrolled to the theme
// and its preview), settings-defaults.png, settings-audio.png,
// settings-audio-normalize.png (with the target row), settings-midi.png and
// settings-brand.png (with a logo), each also in German (…-de.png).
#include "prefs/brand_logo.h"
#include "prefs_view_fixture.h"
#include "support/screens.h"

#include <QAbstractButton>
#include <QPainter>
#include <QScrollArea>

namespace prefs_screens_test {
namespace {

struct PrefsScreens : PrefsViewFixture {
  void save(const QImage& image, const QString& name) {
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(testenv::screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  }

  // The window, with the colour grid's popup drawn where it opens when one is open.
  QImage picture() {
    settle();
    QImage window = view->grab().toImage();
    auto* popover = view->findChild<QWidget*>("palettePopover");
    if (!popover || !popover->isVisible()) return window;
    const QPoint at = popover->pos() - view->mapToGlobal(QPoint(0, 0));
    const QImage grid = popover->grab().toImage();
    QRect all = QRect(QPoint(0, 0), window.deviceIndependentSize().toSize()).united(QRect(at, popover->size()));
    QImage both(all.size() * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    both.setDevicePixelRatio(window.devicePixelRatio());
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawImage(-all.topLeft(), window);
    painter.drawImage(at - all.topLeft(), grid);
    painter.end();
    return both;
  }

  void shoot(const QString& suffix) {
    const char* tabs[] = {"general", "appearance", "defaults"};
    for (int i = 0; i < 3; ++i) {
      showTab(i);
      save(picture(), QStringLiteral("settings-") + tabs[i] + suffix);
    }
    showTab(1);
    auto* swatch = find<QAbstractButton>("swatch_obj_2");
    find<QScrollArea>("tab_prefs_appearance")->ensureWidgetVisible(swatch->parentWidget()->parentWidget(), 0, 120);
    settle();
    QTest::mouseClick(swatch, Qt::LeftButton);
    save(picture(), QStringLiteral("settings-appearance-palette") + suffix);
    view->setPalPick(std::nullopt);
    find<QScrollArea>("tab_prefs_appearance")->ensureWidgetVisible(find<QWidget>("themePreview"));
    save(picture(), QStringLiteral("settings-appearance-theme") + suffix);

    showTab(3);
    prefs->setLufsNormalize(false);
    save(picture(), QStringLiteral("settings-audio") + suffix);
    prefs->setLufsNormalize(true);
    save(picture(), QStringLiteral("settings-audio-normalize") + suffix);
    prefs->setLufsNormalize(false);
    showTab(4);
    save(picture(), QStringLiteral("settings-midi") + suffix);
    showTab(6);
    save(picture(), QStringLiteral("settings-brand") + suffix);
  }
};

}  // namespace

TEST_F(PrefsScreens, EveryTabInEnglishAndGerman) {
  // A logo for the brand tab, and brand texts.
  const std::string logo = testenv::scratchFolder("screens") + "/logo.png";
  testenv::commandOutput("convert -size 600x300 gradient:'#3a7bd5'-'#f2994a' '" + logo + "'");
  dialogs.fileAnswers.push_back(QString::fromStdString(logo));
  view->pickBrandLogo();
  prefs->setBrandName(QStringLiteral("Nightshift Audio"));
  prefs->setBrandWeb(QStringLiteral("nightshift.example"));
  prefs->setBrandMail(QStringLiteral("mix@nightshift.example"));
  shoot(QString());
  choose("prefs_language", "Deutsch");
  shoot(QStringLiteral("-de"));
  QFile::remove(brandLogoPath());
}

}  // namespace prefs_screens_test
