// The previews of channel files: one slot per import window, starting,
// switching and stopping its player, playing the file's samples on a device of
// its own, and holding a player that reached its end until the next call.
#include "array_fixture.h"

#include "arrays/preview_slot.h"
#include "arrays/zylia.h"
#include "support/log_capture.h"

#include <algorithm>
#include <cmath>

namespace preview_test {

using arraytest::q;
using arraytest::ScriptedSlotOutput;

TEST(ArrayPreview, StartsSwitchesAndStopsOneFileAtATime) {
  const std::string folder = testenv::scratchFolder("array_preview");
  const QString a = q(arraytest::monoWav(folder + "/a.wav", 1.0, 0.5f));
  const QString b = q(arraytest::monoWav(folder + "/b.wav", 1.0, 0.25f));
  TALVENPreviewSlot& slot = TALVENMicArray::previewPlayer();
  ScriptedSlotOutput output(slot);

  TALVENMicArray::preview(a);
  ASSERT_EQ(slot.file(), a);
  EXPECT_TRUE(slot.isPlaying());
  // The mono file sounds on both channels, as it was recorded.
  const auto planes = output.device.stream()->pull(1024);
  ASSERT_EQ(planes.size(), 2u);
  float peak = 0;
  for (size_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(planes[0][i], planes[1][i]);
    peak = std::max(peak, std::abs(planes[0][i]));
  }
  EXPECT_NEAR(peak, 0.5f, 0.01f);

  TALVENMicArray::preview(b);  // another file: b instead
  EXPECT_EQ(slot.file(), b);
  EXPECT_TRUE(slot.isPlaying());
  TALVENMicArray::preview(b);  // the file playing: stopped
  EXPECT_FALSE(slot.file());
  TALVENMicArray::preview(a);
  TALVENMicArray::preview(std::nullopt);  // none: stopped
  EXPECT_FALSE(slot.file());
  EXPECT_EQ(output.device.stream(), nullptr);

  LogCapture log;
  TALVENMicArray::preview(q(folder + "/missing.wav"));
  EXPECT_FALSE(slot.file());
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "TALVENArray: Vorhoeren fehlgeschlagen: missing.wav"));
}

TEST(ArrayPreview, APlayerAtItsEndStaysUntilTheNextCallAndTheTwoSlotsAreApart) {
  const std::string folder = testenv::scratchFolder("array_preview_end");
  const QString shortFile = q(arraytest::monoWav(folder + "/short.wav", 0.02));
  const QString other = q(arraytest::monoWav(folder + "/other.wav", 1.0));
  ScriptedSlotOutput general(TALVENMicArray::previewPlayer());
  ScriptedSlotOutput zm1(TALVENZylia::previewPlayer());

  TALVENMicArray::preview(shortFile);
  TALVENZylia::preview(other);  // the ZM-1 window's preview leaves the other one alone
  ASSERT_TRUE(TALVENMicArray::previewPlayer().isPlaying());
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    general.device.stream()->pull(1024);
    return !TALVENMicArray::previewPlayer().isPlaying();
  }));
  EXPECT_EQ(TALVENMicArray::previewPlayer().file(), shortFile);  // ended, still in the slot
  EXPECT_TRUE(TALVENZylia::previewPlayer().isPlaying());
  TALVENMicArray::preview(shortFile);  // the same file again only empties the slot
  EXPECT_FALSE(TALVENMicArray::previewPlayer().file());

  LogCapture log;
  TALVENZylia::preview(q(folder + "/missing.wav"));
  EXPECT_FALSE(TALVENZylia::previewPlayer().file());  // the one playing stopped first
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "TALVENZylia: Vorhoeren fehlgeschlagen fuer missing.wav"));
}

}  // namespace preview_test
