// The pictures of scripts/screens.sh, in English and German: the IAMF import
// window empty, ready with a file and busy decoding; the multichannel import
// window empty, with a 16-channel file (two readings), an Ambisonics file with
// its decode target, and a file no reading fits.
#include "import/bed_window_fixture.h"
#include "support/screens.h"

#include <semaphore>

namespace bed_import_screens_test {

using namespace bedwindow;

TEST(BedImportScreens, IAMFAndMultichannel) {
  const std::string folder = freshFolder("screens");
  const std::string concert = writeIAMF(folder + "/concert.iamf", "2.0", 960);
  const std::string sixteen = soxWav(folder + "/Orchestra 9.1.6.wav", 16, 0.5);
  const std::string foa = soxWav(folder + "/Forest FOA.wav", 4, 12.5);
  const std::string five = soxWav(folder + "/five.wav", 5, 0.5);
  for (const auto& [code, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    const QString name = QString::fromLatin1(suffix);
    {
      std::binary_semaphore release(0);
      std::atomic<bool> decoding{false};
      IAMFWindow w(
          [&](IAMFImportModel::Services& s) {
            s.decode = [&](const std::string&, std::string_view, const std::string&) {
              decoding = true;
              release.acquire();
              return false;
            };
          },
          code);
      w.window->resize(520, 360);
      testenv::saveScreen(*w.window, QStringLiteral("iamfImport") + name);
      w.pick(concert);
      testenv::saveScreen(*w.window, QStringLiteral("iamfImport-ready") + name);
      w.answerFolder(freshFolder(std::string("screens-project") + suffix));
      w.click("go");
      ASSERT_TRUE(testenv::processEventsUntil([&] { return decoding && w.model().prog() > 0; }));
      testenv::saveScreen(*w.window, QStringLiteral("iamfImport-busy") + name);
      release.release();
      ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
    }
    {
      MCHWindow w({}, code);
      w.window->resize(560, 440);
      testenv::saveScreen(*w.window, QStringLiteral("mchImport") + name);
      w.pick(sixteen);
      testenv::saveScreen(*w.window, QStringLiteral("mchImport-16ch") + name);
      w.pick(foa);
      testenv::saveScreen(*w.window, QStringLiteral("mchImport-ambi") + name);
      w.pick(five);
      testenv::saveScreen(*w.window, QStringLiteral("mchImport-nolayout") + name);
    }
  }
}

}  // namespace bed_import_screens_test
