// The MIDI tab: its intro wraps at its full height and follows the theme.
#include "app/color_hex.h"
#include "app/theme.h"
#include "prefs_view_fixture.h"

#include <QLabel>

namespace midi_tab_test {

using MidiTabTest = PrefsViewFixture;

TEST_F(MidiTabTest, TheIntroWrapsAtFullHeightAndFollowsTheTheme) {
  showTab(4);
  settle();
  auto* intro = find<QLabel>("prefs_midi_intro");
  ASSERT_TRUE(intro->wordWrap());
  // Narrower than its one-line width, so it takes several lines, all shown.
  const int lineHeight = intro->fontMetrics().height();
  ASSERT_GT(intro->fontMetrics().horizontalAdvance(intro->text()), intro->width());
  EXPECT_GE(intro->height(), intro->heightForWidth(intro->width()));
  EXPECT_GE(intro->height(), 2 * lineHeight);
  for (const char* item : {"prefs_midi_todo1", "prefs_midi_todo2", "prefs_midi_todo3", "prefs_midi_todo4"})
    EXPECT_FALSE(find<QLabel>(item)->text().isEmpty()) << item;

  const auto dimOf = [](const QString& id) {
    return colorFromHex(TLVThemeCatalog::shared().theme(id).roles.value("textDim"));
  };
  // The colour the intro's text is drawn in.
  const auto inkOf = [&] { return intro->palette().color(intro->foregroundRole()); };
  EXPECT_EQ(inkOf(), dimOf(prefs->themeID()));
  ASSERT_NE(dimOf("titanium"), dimOf(prefs->themeID()));
  prefs->setThemeID("titanium");
  settle();
  EXPECT_EQ(inkOf(), dimOf("titanium"));
}

}  // namespace midi_tab_test
