/*
 * Fills a table of pane builders keyed by tool id, sets the builder of the tab, and registers two
 * windows with the same kind of content. Wiring builds no pane: a builder makes a new model and a
 * new view when it is called. The models handed the shared A/B player or the shared profile store
 * work on one common object, while the rest start from nothing but their own constructor.
 */
#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "app/window_registry.h"
#include "approval/approval_link_view.h"
#include "approval/approval_model.h"
#include "mainwindow/tab_views.h"
#include "studio/view_over.h"
#include "studio/wiring.h"
#include "tools/checks/club_check_model.h"
#include "tools/checks/club_check_view.h"
#include "tools/checks/codec_check_model.h"
#include "tools/checks/codec_check_view.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/loudness_check_view.h"
#include "tools/checks/master_qc_model.h"
#include "tools/checks/master_qc_view.h"
#include "tools/delivery/delivery_pack_model.h"
#include "tools/delivery/delivery_pack_view.h"
#include "tools/delivery/slicer_model.h"
#include "tools/delivery/slicer_view.h"
#include "tools/delivery/stem_doc_model.h"
#include "tools/delivery/stem_doc_view.h"
#include "tools/filetools/dupe_finder_model.h"
#include "tools/filetools/dupe_finder_view.h"
#include "tools/filetools/null_test_model.h"
#include "tools/filetools/null_test_view.h"
#include "tools/filetools/renamer_model.h"
#include "tools/filetools/renamer_view.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_view.h"
#include "tools/reference/profile_editor_model.h"
#include "tools/reference/profile_editor_view.h"
#include "tools/reference/reference_model.h"
#include "tools/reference/reference_view.h"
#include "tools/reference/refplus_model.h"
#include "tools/reference/refplus_view.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_view.h"

void wireToolsTab() {
  // The panes register here as they come; the bar lists them all already.
  toolsPaneBuilders["stemdoc"] = [] { return viewOver<StemDocView>(new StemDocModel); };
  // The builder passes no parent widget, so its caller has to take over the view. The model is the
  // view's child and is deleted after the view's own destructor body has run.
  toolsPaneBuilders["qc"] = [] { return viewOver<MasterQCView>(new MasterQCModel); };
  toolsPaneBuilders["dupes"] = [] { return viewOver<DupeFinderView>(new DupeFinderModel); };
  // The store goes to the model and the player to the view: whatever follows the model in viewOver
  // is passed on to the view's constructor. It is taken by non-const reference, so a temporary
  // does not compile there.
  toolsPaneBuilders["fold"] = [] {
    return viewOver<FoldView>(new FoldModel(TALVENRefProfileStore::shared()), TALVENABPlayer::shared());
  };
  toolsPaneBuilders["null"] = [] { return viewOver<NullTestView>(new NullTestModel(TALVENABPlayer::shared())); };
  toolsPaneBuilders["upmix"] = [] { return viewOver<UpmixView>(new UpmixModel(TALVENABPlayer::shared())); };
  toolsPaneBuilders["ref"] = [] { return viewOver<ReferenceView>(new ReferenceModel(TALVENABPlayer::shared())); };
  // Close in id to the pane above, but its model takes the profile store instead of the player.
  toolsPaneBuilders["refplus"] = [] {
    return viewOver<ReferencePlusView>(new ReferencePlusModel(TALVENRefProfileStore::shared()));
  };
  toolsPaneBuilders["rename"] = [] { return viewOver<RenamerView>(new RenamerModel); };
  toolsPaneBuilders["codec"] = [] { return viewOver<CodecCheckView>(new CodecCheckModel(TALVENABPlayer::shared())); };
  toolsPaneBuilders["club"] = [] { return viewOver<ClubCheckView>(new ClubCheckModel(TALVENABPlayer::shared())); };
  toolsPaneBuilders["slicer"] = [] { return viewOver<SlicerView>(new SlicerModel); };
  toolsPaneBuilders["approval"] = [] { return viewOver<ApprovalLinkView>(new ApprovalModel); };
  toolsPaneBuilders["delivery"] = [] { return viewOver<DeliveryPackView>(new DeliveryPackModel); };
  // This id is also the key of a builder above, so the two strings have to change together.
  studioTabViews.tools = [] { return new ToolsTabView(QStringLiteral("stemdoc")); };
}

void registerLoudnessCheckWindow(TALVENWindowRegistry& windows) {
  // The window context goes unused: this check is handed neither the project nor the studio model.
  windows.registerContent(QStringLiteral("loudnessCheck"), [](const TALVENWindowContext&) -> QWidget* {
    return viewOver<LoudnessCheckView>(new LoudnessCheckModel);
  });
}

void registerProfileEditorWindow(TALVENWindowRegistry& windows) {
  // The editor's model holds the same store as the fold and refplus panes, so its changes to the
  // store reach the object they use.
  windows.registerContent(QStringLiteral("profileEditor"), [](const TALVENWindowContext&) -> QWidget* {
    return viewOver<ProfileEditorView>(new ProfileEditorModel(TALVENRefProfileStore::shared()));
  });
}
