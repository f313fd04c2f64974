#include "app/window_registry.h"
#include "approval/approval_link_view.h"
#include "mainwindow/tab_views.h"
#include "studio/wiring.h"
#include "tools/checks/club_check_view.h"
#include "tools/checks/codec_check_view.h"
#include "tools/checks/loudness_check_view.h"
#include "tools/checks/master_qc_view.h"
#include "tools/delivery/delivery_pack_view.h"
#include "tools/delivery/slicer_view.h"
#include "tools/delivery/stem_doc_view.h"
#include "tools/filetools/dupe_finder_view.h"
#include "tools/filetools/null_test_view.h"
#include "tools/filetools/renamer_view.h"
#include "tools/filetools/tools_tab_view.h"
#include "tools/fold/fold_view.h"
#include "tools/reference/profile_editor_view.h"
#include "tools/reference/reference_view.h"
#include "tools/reference/refplus_view.h"
#include "tools/upmix/upmix_view.h"

void wireToolsTab() {
  // The panes register here as they come; the bar lists them all already.
  toolsPaneBuilders["stemdoc"] = [] { return new StemDocView; };
  toolsPaneBuilders["qc"] = [] { return new MasterQCView; };
  toolsPaneBuilders["dupes"] = [] { return new DupeFinderView; };
  toolsPaneBuilders["fold"] = [] { return new FoldView; };
  toolsPaneBuilders["null"] = [] { return new NullTestView; };
  toolsPaneBuilders["upmix"] = [] { return new UpmixView; };
  toolsPaneBuilders["ref"] = [] { return new ReferenceView; };
  toolsPaneBuilders["refplus"] = [] { return new ReferencePlusView; };
  toolsPaneBuilders["rename"] = [] { return new RenamerView; };
  toolsPaneBuilders["codec"] = [] { return new CodecCheckView; };
  toolsPaneBuilders["club"] = [] { return new ClubCheckView; };
  toolsPaneBuilders["slicer"] = [] { return new SlicerView; };
  toolsPaneBuilders["approval"] = [] { return new ApprovalLinkView; };
  toolsPaneBuilders["delivery"] = [] { return new DeliveryPackView; };
  studioTabViews.tools = [] { return new ToolsTabView(QStringLiteral("stemdoc")); };
}

void registerLoudnessCheckWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("loudnessCheck"),
                          [](const TALVENWindowContext&) -> QWidget* { return new LoudnessCheckView; });
}

void registerProfileEditorWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("profileEditor"),
                          [](const TALVENWindowContext&) -> QWidget* { return new ProfileEditorView; });
}
