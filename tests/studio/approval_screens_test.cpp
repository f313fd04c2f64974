// The pictures of scripts/screens.sh for the approval pane of the Tools tab,
// in English and German: tools-approval-empty.png (the pane as chosen),
// tools-approval.png (four versions, a title, a note, metadata and downloads
// allowed, so the warning row shows), tools-approval-result.png (sent to the
// local HTTPS service, which answered with an access code and an expiry) and
// tools-approval-error.png (the service refused the upload; a version that is
// no audio carries its own error).
#include "approval/approval_link_view.h"
#include "approval/approval_model.h"
#include "approval/approval_test_service.h"
#include "core/jobs.h"
#include "support/float_wav.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

namespace approval_screens_test {

TEST(ApprovalScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  approvaltest::TestService server;
  const std::string at = testenv::scratchFolder("approval_screens");
  QStringList versions;
  for (const char* name : {"Nightfall (Club Mix).wav", "Nightfall (Radio Edit).wav", "Nightfall (Instrumental).wav"}) {
    const std::string path = at + "/" + name;
    testenv::writeFloatWav(path, {testsignals::sine(220, 0.3, 4, 48000), testsignals::sine(330, 0.3, 4, 48000)}, 48000);
    versions << QString::fromStdString(path);
  }
  const QString broken = QString::fromStdString(at + "/Nightfall (Stems).wav");
  QFile junk(broken);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("RIFF....WAVEjunk");
  junk.close();

  toolsPaneBuilders["approval"] = [&server] {
    ApprovalServices services;
    services.service = [&server] { return server.service(); };
    auto* model = new ApprovalModel(services);
    auto* pane = new ApprovalLinkView(*model);
    model->setParent(pane);
    return pane;
  };
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    tab.setPane(QStringLiteral("approval"));
    auto* pane = qobject_cast<ApprovalLinkView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-approval-empty") + suffix);

    ApprovalModel& model = pane->model();
    model.addFiles(QStringList{broken} + versions);
    model.setTitle(QStringLiteral("Nightfall \u2014 review 2"));
    model.setNote(QStringLiteral("Second round: vocals up 1 dB, new outro. Please listen on headphones too."));
    TLVApprovalMeta meta;
    meta.artist = QStringLiteral("Mara Vell");
    meta.contact = QStringLiteral("mara@vell.example");
    meta.bpm = QStringLiteral("124");
    meta.key = QStringLiteral("F#m");
    meta.genre = QStringLiteral("House");
    meta.isrc = QStringLiteral("DE-A12-26-00042");
    meta.allowDownload = true;
    model.setMeta(meta);
    testenv::saveScreen(view, QStringLiteral("tools-approval") + suffix);

    server.answer({{200, R"({"error":"Upload quota for this month reached."})"}});
    model.startApprovalJob();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty() && model.prog() == 0; }, 180000));
    ASSERT_FALSE(model.result().err.isEmpty());
    auto* errorText = pane->findChild<QLabel*>(QStringLiteral("errorText"));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return errorText->width() >= errorText->sizeHint().width(); }, 5000));
    testenv::saveScreen(view, QStringLiteral("tools-approval-error") + suffix);

    // A new round of the same versions, so no row keeps the refused round's error.
    model.clearAll();
    model.addFiles(QStringList{broken} + versions);
    model.setTitle(QStringLiteral("Nightfall \u2014 review 2"));
    model.setNote(QStringLiteral("Second round: vocals up 1 dB, new outro."));
    meta.allowDownload = false;
    model.setMeta(meta);
    model.setWantCode(true);
    server.answer({{200, R"({"session":"a81f","link":"https://review.example/l/a81f3c9e","code":"7342",)"
                         R"("expires":"2027-02-14T18:00:00Z"})"}});
    model.startApprovalJob();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty() && model.prog() == 0; }, 180000));
    ASSERT_TRUE(model.result().ok());
    testenv::saveScreen(view, QStringLiteral("tools-approval-result") + suffix);
  });
  jobCancelRequested = false;
  wireToolsTab();
}

}  // namespace approval_screens_test
