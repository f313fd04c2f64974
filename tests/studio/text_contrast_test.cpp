// Every text of the running studio reads: in every theme, the main window in
// each of its tabs (the create tab with a selected track, so that the
// inspector shows) and every window the program opens by id are shown, each
// scrolling pane paged from top to bottom, and for each text-bearing widget
// the colour of its text is held against the colour drawn behind it (the most common colour of the window's own picture under
// the widget). A widget drawn by the style from its palette is judged by the
// palette's text colour, laid over that background where it is translucent; a
// widget that paints its text itself, and a checked button whose style sheet
// colours that state, are judged by what they draw: the colour of their
// picture that stands out most from the background. The ratio is the WCAG one
// and must be at least 4.5. Like disabled controls, controls faded while they
// are not in use are left out.
#include "app/colors.h"
#include "app/theme.h"
#include "app/window_scene.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace text_contrast_test {

namespace {

// Windows are drawn at three times their size, so that even the thin stems of
// a small font cover whole pixels in the text's own colour.
constexpr int kScale = 3;

QImage pictureOf(QWidget& window) {
  QImage picture(window.size() * kScale, QImage::Format_RGB32);
  picture.setDevicePixelRatio(kScale);
  picture.fill(window.palette().color(QPalette::Window));
  window.render(&picture);
  return picture;
}

// The most common colour of the picture inside the rectangle, one pixel of
// every kScale × kScale block counted.
QColor commonColour(const QImage& picture, const QRect& area) {
  std::unordered_map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); y += kScale)
    for (int x = area.left(); x <= area.right(); x += kScale) ++counts[picture.pixel(x, y)];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// The colour inside the rectangle that stands out most from the background.
QColor drawnColour(const QImage& picture, const QRect& area, const QColor& background) {
  std::unordered_map<QRgb, bool> seen;
  QColor farthest = background;
  double best = 1;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (!seen.emplace(pixel, true).second) continue;
      const double ratio = contrastRatio(QColor::fromRgb(pixel), background);
      if (ratio > best) best = ratio, farthest = QColor::fromRgb(pixel);
    }
  return farthest;
}

// The plain text a widget shows; empty for widgets that show none (rich text,
// pictures, icon-only tool buttons, empty fields).
QString shownText(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget))
    return label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ? QString() : label->text();
  if (const auto* tool = qobject_cast<const QToolButton*>(&widget))
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return {};
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
    return field->echoMode() == QLineEdit::Normal ? field->text() : QString();
  if (const auto* box = qobject_cast<const QComboBox*>(&widget)) return box->isEditable() ? QString() : box->currentText();
  return {};
}

// Whether the style draws the widget's text in its palette's colour: Qt's own
// classes do, but a checked button under a style sheet takes the sheet's
// colour for that state, and other classes paint themselves.
bool drawnFromPalette(const QWidget& widget) {
  static const std::vector<std::string> styled{"QLabel",    "QPushButton", "QToolButton", "QLineEdit",
                                               "QComboBox", "QCheckBox",   "QRadioButton"};
  if (std::find(styled.begin(), styled.end(), widget.metaObject()->className()) == styled.end()) return false;
  const auto* button = qobject_cast<const QAbstractButton*>(&widget);
  return !(button && button->isChecked() && widget.style()->inherits("QStyleSheetStyle"));
}

// Whether the widget shows the faded look of a control that is not in use (an
// opacity effect on it or around it), which, like a disabled one, need not read.
bool fadedAsUnused(const QWidget& widget, const QWidget& window) {
  for (const QWidget* w = &widget; w && w != &window; w = w->parentWidget())
    if (const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect()))
      if (fade->isEnabled() && fade->opacity() < 1) return true;
  return false;
}

// The texts below 4.5:1, each told once however often it was seen.
using Findings = std::map<std::string, double>;

// The texts of one shown window as it is scrolled now.
void lookAt(QWidget& window, const std::string& name, Findings& low, int& looked) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const QImage picture = pictureOf(window);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const QString text = shownText(*widget).trimmed();
    if (text.isEmpty() || !widget->isVisible() || !widget->isEnabled() || fadedAsUnused(*widget, window)) continue;
    // A widget scrolled partly out of its pane is read once it is scrolled in.
    const QRect seen = widget->visibleRegion().boundingRect();
    if (seen.width() < 4 || seen.height() < widget->height()) continue;
    const QRect inWindow =
        QRect(widget->mapTo(&window, seen.topLeft()) * kScale, seen.size() * kScale).intersected(picture.rect());
    const QColor background = commonColour(picture, inWindow);
    if (!background.isValid()) continue;
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(widget) ? QPalette::Text : widget->foregroundRole();
    const QColor textColour = drawnFromPalette(*widget) ? compositeOver(widget->palette().color(role), background)
                                                        : drawnColour(picture, inWindow, background);
    const double ratio = contrastRatio(textColour, background);
    ++looked;
    if (ratio < 4.5)
      low.emplace(name + " " + widget->metaObject()->className() + " '" + widget->objectName().toStdString() + "' \"" +
                      text.left(40).toStdString() + "\" " + textColour.name().toStdString() + " on " +
                      background.name().toStdString(),
                  ratio);
  }
}

// The texts of one shown window, every scrolling pane paged through from top to bottom.
void lookThrough(QWidget& window, const std::string& name, Findings& low, int& looked) {
  lookAt(window, name, low, looked);
  for (QScrollArea* pane : window.findChildren<QScrollArea*>()) {
    QScrollBar* bar = pane->verticalScrollBar();
    if (!pane->isVisible() || bar->maximum() == bar->minimum()) continue;
    const int start = bar->value();
    for (int value = bar->minimum();; value += std::max(1, bar->pageStep())) {
      bar->setValue(std::min(value, bar->maximum()));
      lookAt(window, name, low, looked);
      if (value >= bar->maximum()) break;
    }
    bar->setValue(start);
  }
}

TEST(TextContrast, EveryTextOfEveryWindowInEveryThemeReadsAtFourAndAHalfToOne) {
  RunningStudio program;
  program.edit().importAudioFile(RunningStudio::toneFile("contrast-a", 1, 440));
  program.edit().importAudioFile(RunningStudio::toneFile("contrast-b", 1, 660));
  ASSERT_EQ(program.edit().tracks().size(), 2u);
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);

  Findings low;
  int looked = 0;
  for (const TLVTheme& theme : TLVThemeCatalog::shared().themes()) {
    TALVENPrefs::shared().setThemeID(theme.id);
    const std::string themeName = theme.id.toStdString();
    for (const auto& [tab, key] : StudioTabBar::kTabs) {
      selectTab(content->state(), tab);
      if (tab == TALVENMainTab::create) program.edit().setSelectedID(program.edit().tracks().front().id);
      lookThrough(program.mainWindow(), themeName + " main/" + key, low, looked);
    }
    for (const TALVENWindowScene& scene : windowScenes()) {
      // The space monitor is an OpenGL view, which the offscreen platform cannot show.
      if (scene.id == mainWindowId || scene.id == QLatin1String("spaceMonitor")) continue;
      QWidget* window = program.app().openWindow(scene.id);
      if (!window) continue;
      lookThrough(*window, themeName + " " + scene.id.toStdString(), low, looked);
      window->close();
    }
  }
  EXPECT_GT(looked, 1000);  // the texts were found
  std::string report;
  for (const auto& [where, ratio] : low) report += where + " " + std::to_string(ratio) + "\n";
  EXPECT_TRUE(low.empty()) << low.size() << " texts below 4.5:1\n" << report;
}

}  // namespace

}  // namespace text_contrast_test
