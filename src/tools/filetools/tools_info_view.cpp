/*
 * Builds the page once, in its constructor, from three constant tables: the stations of the flow,
 * the main cards and the cards set aside. Adding or moving a tool means editing a table, as the
 * constructor just goes through the cards in order. The tables hold text keys and symbol names,
 * not finished text.
 */
#include "tools/filetools/tools_info_view.h"

#include "tools/filetools/info_blocks.h"

namespace {

constexpr int kStepWidth = 118;

// The array order is the order handed to infoFlow; the numbers in the tinfo_f keys do not follow
// it (f1, f6, f7). The upmix, refplus and qc panes have a card in kTools but no station here.
constexpr InfoFlowStation kToolsFlow[] = {
    {"stethoscope", "tools_pane_stemdoc", "tinfo_f1"},
    {"scissors", "tools_pane_slicer", "tinfo_f6"},
    {"textformat.abc", "tools_pane_rename", "tinfo_f7"},
    {"arrow.down.right.and.arrow.up.left", "tools_pane_fold", "tinfo_f8"},
    {"shippingbox", "tools_pane_delivery", "tinfo_f2"},
    {"chart.bar.xaxis", "tools_pane_ref", "tinfo_f9"},
    {"waveform.path.ecg", "tools_pane_codec", "tinfo_f3"},
    {"hifispeaker.2.fill", "tools_pane_club", "tinfo_f4"},
    {"link", "tools_pane_approval", "tinfo_f5"},
};

// Plain pointers to string literals let the tables be constexpr. The flag comes last and has a
// default, so an entry of four strings is a card without the "soon" mark.
struct ToolsInfoCard {
  const char* icon;
  const char* nameKey;
  const char* whatKey;
  const char* edgeKey;
  bool soon = false;
};

constexpr ToolsInfoCard kTools[] = {
    {"stethoscope", "tools_pane_stemdoc", "tinfo_c1_what", "tinfo_c1_edge"},
    {"scissors", "tools_pane_slicer", "tinfo_c6_what", "tinfo_c6_edge"},
    {"textformat.abc", "tools_pane_rename", "tinfo_c8_what", "tinfo_c8_edge"},
    {"arrow.up.left.and.arrow.down.right", "tools_pane_upmix", "tinfo_c13_what", "tinfo_c13_edge"},
    {"arrow.down.right.and.arrow.up.left", "tools_pane_fold", "tinfo_c10_what", "tinfo_c10_edge"},
    {"shippingbox", "tools_pane_delivery", "tinfo_c4_what", "tinfo_c4_edge"},
    {"chart.bar.xaxis", "tools_pane_ref", "tinfo_c11_what", "tinfo_c11_edge"},
    {"text.magnifyingglass", "tools_pane_refplus", "tinfo_c12_what", "tinfo_c12_edge"},
    {"waveform.path.ecg", "tools_pane_codec", "tinfo_c2_what", "tinfo_c2_edge"},
    {"hifispeaker.2.fill", "tools_pane_club", "tinfo_c3_what", "tinfo_c3_edge"},
    {"checkmark.seal", "tools_pane_qc", "tinfo_c14_what", "tinfo_c14_edge"},
    {"link", "tools_pane_approval", "tinfo_c5_what", "tinfo_c5_edge"},
};

// The last entry sets the flag and borrows its two texts from the first card of RigPreviewPage.
constexpr ToolsInfoCard kAside[] = {
    {"plusminus.circle", "tools_pane_null", "tinfo_c7_what", "tinfo_c7_edge"},
    {"doc.on.doc", "tools_pane_dupes", "tinfo_c9_what", "tinfo_c9_edge"},
    {"ruler", "tools_pane_rig", "rc_c1_what", "rc_c1_edge", true},
};

// fromLatin1 is enough because the keys and symbol names are plain ASCII; characters outside
// Latin-1 in a table would come out wrong.
QWidget* card(const ToolsInfoCard& card) {
  return new TLVInfoCard(QString::fromLatin1(card.icon), QString::fromLatin1(card.nameKey),
                         QString::fromLatin1(card.whatKey), QString::fromLatin1(card.edgeKey), card.soon);
}

}  // namespace

ToolsInfoView::ToolsInfoView(QWidget* parent) : InfoPage(parent) {
  setObjectName(QStringLiteral("toolsInfo"));
  add(new TLVInfoHeader(QStringLiteral("tinfo_title"), QStringLiteral("tinfo_sub")));
  add(new TLVInfoSection(QStringLiteral("tinfo_flow")));
  add(infoLeadText(QStringLiteral("tinfo_flow_lead")));
  add(infoFlow(kToolsFlow, kStepWidth));
  add(new TLVInfoSection(QStringLiteral("tinfo_what")));
  for (const ToolsInfoCard& each : kTools) add(card(each));
  add(new TLVInfoSection(QStringLiteral("tinfo_aside")));
  add(infoLeadText(QStringLiteral("tinfo_aside_text")));
  for (const ToolsInfoCard& each : kAside) add(card(each));
  add(new TLVInfoSection(QStringLiteral("tinfo_next")));
  add(infoLeadText(QStringLiteral("tinfo_next_text")));
  add(new TLVInfoFootnote(QStringLiteral("tinfo_local")));
}
