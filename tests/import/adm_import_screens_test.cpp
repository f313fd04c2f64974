// The pictures of scripts/screens.sh: the ADM import window empty, loading, and
// with its list (a bed, moving, static and excluded rows, measured features and
// the AIW files written), in English and German.
#include "import/adm_fixture.h"
#include "import/adm_window_fixture.h"
#include "support/screens.h"

#include <atomic>
#include <semaphore>

namespace adm_import_screens_test {

using admfixture::bed;
using admfixture::object;
using admfixture::writeADM;

// Takes one window per language through empty, loading and filled, and saves a picture in each
// state. The loading state is held still by wrapping prepareRows: its first progress report blocks
// on gate until the picture is taken. So the order is fixed: pick, wait for progress, save,
// release, wait for the rows, then feed the analyzer its results by hand.
TEST(ADMImportScreens, EmptyLoadingAndList) {
  const std::string adm =
      writeADM(freshAdmFolder("screens"),
               {bed({"L", "R", "C", "LFE", "Ls", "Rs"}, 0),
                object("Lead Vocal", 6, {{0, -0.4f, 0.2f, 0.8f, 0}, {1, 0.4f, 0.3f, 0.6f, 0}, {2, 0, 0.2f, 0.9f, 0}}),
                object("Kick Drum", 7, {{0, 0, -0.2f, 0.7f, 0}}), object("Bass DI", 8),
                object("Strings Hi", 9, {{0, -0.8f, 0.5f, 0.2f, 0}, {1.5, 0.8f, 0.5f, 0.2f, 0}}),
                object("FX Riser", 10), object("Guitar L", 11, {{0, -0.7f, 0, 0.5f, 0}})},
               12, 100000);
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    // Both are declared before w, whose service refers to them, so they outlive it.
    std::binary_semaphore gate(0);
    std::atomic<bool> held{false};
    ADMWindow w({.language = language, .adjust = [&](ADMImportModel::Services& services) {
                   services.prepareRows = [&](const std::string& source, const std::string& tracks,
                                              const ADMImportModel::Progress& progress,
                                              const ADMImportModel::Completion& done) {
                     prepareADMImportRows(
                         source, tracks,
                         [&, progress](double fraction) {
                           // Report before blocking: the test waits for a progress above zero,
                           // which would not come if the gate were taken first. The exchange lets
                           // just the first call wait; gate is released once, so a second wait
                           // would hang.
                           progress(fraction);
                           if (!held.exchange(true)) gate.acquire();
                         },
                         done);
                   };
                 }});
    const QString name = QString::fromLatin1(suffix);
    testenv::saveScreen(w.window, QStringLiteral("admImport") + name);

    w.pick(adm, freshAdmFolder(std::string("screens-project") + suffix));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return w.model().loadProgress() > 0; }));
    testenv::saveScreen(w.window, QStringLiteral("admImport-loading") + name);
    gate.release();
    ASSERT_TRUE(w.waitLoaded());
    // Six bed channels and six objects, one row each.
    ASSERT_EQ(w.model().rows().size(), 12u);

    w.analyzer->setRunning(true);
    for (int i = 0; i < 12; ++i)
      w.analyzer->result(i, features(0.2f + 0.06f * float(i), -30 + 1.5f * float(i), -12 + float(i % 5)));
    w.analyzer->setRunning(false);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return w.model().statusText().contains(QStringLiteral("12")); }));
    // Row 3 is the bed's LFE channel and row 10 the FX Riser object.
    w.clickInclude(3);
    w.clickInclude(10);
    testenv::saveScreen(w.window, QStringLiteral("admImport-list") + name);
  }
}

}  // namespace adm_import_screens_test
