/*
 * Fills the page once, in the constructor, by adding blocks from top to bottom; they get text
 * keys, and nothing is connected or updated here afterwards.
 */
#include "tools/filetools/rig_preview_page.h"

#include "tools/filetools/info_blocks.h"


RigPreviewPage::RigPreviewPage(QWidget* parent) : InfoPage(parent) {
  setObjectName(QStringLiteral("rigPreview"));
  add(new TLVInfoHeader(QStringLiteral("rc_title"), QStringLiteral("rc_sub")));
  // The rig card of ToolsInfoView uses this card's "what" and "edge" keys too, so new wording
  // shows on both pages.
  add(new TLVInfoCard(QStringLiteral("ruler"), QStringLiteral("rc_c1_name"), QStringLiteral("rc_c1_what"),
                      QStringLiteral("rc_c1_edge"), true));
  add(new TLVInfoCard(QStringLiteral("speaker.wave.3"), QStringLiteral("rc_c2_name"), QStringLiteral("rc_c2_what"),
                      QStringLiteral("rc_c2_edge"), true));
  add(new TLVInfoCard(QStringLiteral("plusminus.circle"), QStringLiteral("rc_c3_name"), QStringLiteral("rc_c3_what"),
                      QStringLiteral("rc_c3_edge"), true));
  add(new TLVInfoSection(QStringLiteral("rc_stereo")));
  add(infoLeadText(QStringLiteral("rc_stereo_text")));
  add(new TLVInfoFootnote(QStringLiteral("rc_note")));
}
