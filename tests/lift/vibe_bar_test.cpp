// The vibe bar: the built-in presets in order with an empty presets folder,
// user presets after them (one reusing a built-in id left out, two sharing an
// id both shown), one press handing over the whole preset once, and the wheel
// scrolling the row sideways.
#include "lift/vibe_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "project/dist_preset_library.h"
#include "support/strings_bundle.h"

namespace vibe_bar_test {

namespace {

void writeUser(const QString& name, const QByteArray& text) {
  QFile file(distPresetsFolder() + QLatin1Char('/') + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

QStringList shown(const TALVENVibeBar& bar) {
  QStringList names;
  for (const TALVENVibeButton* button : bar.findChildren<TALVENVibeButton*>()) names << button->objectName() + '=' + button->text();
  return names;
}

TEST(VibeBar, BuiltInsThenUserPresetsAndOnePressAppliesOnce) {
  testenv::BundleLanguage language{QStringLiteral("en")};
  QDir(distPresetsFolder()).removeRecursively();
  QDir().mkpath(distPresetsFolder());
  QStringList builtIns;
  for (const TALVENDistPreset& preset : builtInDistPresets())
    builtIns << QString::fromStdString(preset.id + "=" + preset.name);
  ASSERT_EQ(builtIns.size(), 13);
  EXPECT_EQ(shown(TALVENVibeBar({})), builtIns);

  writeUser(QStringLiteral("a.json"), R"({"id": "genre.pop", "name": "Not Pop", "kind": "user", "roles": {}})");
  writeUser(QStringLiteral("b.json"), R"({"id": "user.room", "name": "Room", "kind": "user", "roles": {"stem.vocals": {"zone": "front"}}})");
  writeUser(QStringLiteral("c.json"), R"({"id": "user.room", "name": "Room 2", "kind": "user", "roles": {}})");
  std::vector<TALVENDistPreset> applied;
  TALVENVibeBar bar([&](const TALVENDistPreset& preset) { applied.push_back(preset); });
  bar.resize(900, 60);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  const QStringList names = shown(bar);
  EXPECT_EQ(names.mid(0, 13), builtIns);
  QStringList users = names.mid(13);
  users.sort();
  EXPECT_EQ(users, (QStringList{QStringLiteral("user.room=Room"), QStringLiteral("user.room=Room 2")}));
  EXPECT_EQ(bar.findChild<QLabel*>(QStringLiteral("vibe.title"))->text(), QStringLiteral("VIBE"));

  // The second built-in, pressed with the mouse.
  auto* second = bar.findChildren<TALVENVibeButton*>().at(1);
  QTest::mouseClick(second, Qt::LeftButton);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], builtInDistPresets()[1]);
  // The wheel turned over the row scrolls it sideways, towards the presets past the edge.
  auto* strip = bar.findChild<QScrollArea*>(QStringLiteral("vibeScroll"));
  ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
  ASSERT_EQ(strip->horizontalScrollBar()->value(), 0);
  const QPointF inside(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
  QWheelEvent wheel(inside, strip->viewport()->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(strip->viewport(), &wheel);
  EXPECT_GT(strip->horizontalScrollBar()->value(), 0);

  for (TALVENVibeButton* button : bar.findChildren<TALVENVibeButton*>())
    if (button->text() == QStringLiteral("Room")) {
      bar.findChild<QScrollArea*>()->ensureWidgetVisible(button);
      QTest::mouseClick(button, Qt::LeftButton);
    }
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1].roles.at("stem.vocals").zone, "front");
  QDir(distPresetsFolder()).removeRecursively();
}

}  // namespace

}  // namespace vibe_bar_test
