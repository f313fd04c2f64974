/*
 * Lays out the whole page once, in the constructor: constant tables of icon names and text keys
 * are walked in order, and each entry becomes a widget handed to add, so the order in a table is
 * the order on screen. The tables hold keys instead of finished text, and the format table looks
 * its own keys up in the callback it gives to keepStyled. Nothing here reads user input or keeps
 * state after construction.
 */
#include "tools/filetools/convert_info_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/filetools/info_blocks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The flow and the cards below name the same four panes with the same icons and name keys, but in
// a different order: the flow starts with convh_pane_rip, the cards with convh_pane_transform. A
// changed icon or name key has to be changed in both tables.
constexpr InfoFlowStation kConvertFlow[] = {
    {"record.circle", "convh_pane_rip", "cinfo_f1"},
    {"wand.and.rays", "convh_pane_transform", "cinfo_f2"},
    {"arrow.2.squarepath", "convh_pane_convert", "cinfo_f3"},
    {"arrow.left.arrow.right", "convh_pane_formats", "cinfo_f4"},
};

struct ConvertInfoCard {
  const char* icon;
  const char* nameKey;
  const char* whatKey;
  const char* edgeKey;
};

constexpr ConvertInfoCard kPanes[] = {
    {"wand.and.rays", "convh_pane_transform", "cinfo_c1_what", "cinfo_c1_edge"},
    {"arrow.2.squarepath", "convh_pane_convert", "cinfo_c2_what", "cinfo_c2_edge"},
    {"record.circle", "convh_pane_rip", "cinfo_c3_what", "cinfo_c3_edge"},
    {"arrow.left.arrow.right", "convh_pane_formats", "cinfo_c4_what", "cinfo_c4_edge"},
};

// The labels are names of formats, the same in every language.
constexpr std::pair<const char*, const char*> kFormats[] = {
    {"ADM", "cinfo_fmt_adm"}, {"TLV", "cinfo_fmt_tlv"}, {"IAMF", "cinfo_fmt_iamf"},
    {"IAB", "cinfo_fmt_iab"}, {"22.2", "cinfo_fmt_222"},
};

// Fixed, so that the descriptions of all rows start at the same place: 12 of margin, 54 of label
// and 10 of spacing put them 76 from the left edge.
constexpr int kLabelColumnWidth = 54;

// The five formats on one rounded surface, a row each.
class FormatTable : public QWidget {
 public:
  explicit FormatTable(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("formatTable"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    for (const auto& [label, key] : kFormats) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(12, 8, 12, 8);
      row->setSpacing(10);
      auto* name = new QLabel(QString::fromLatin1(label), this);
      name->setObjectName(QStringLiteral("formatLabel"));
      name->setFont(monospacedFont(11, QFont::DemiBold));
      name->setFixedWidth(kLabelColumnWidth);
      name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      auto* description = new QLabel(this);
      description->setObjectName(QStringLiteral("formatDescription"));
      description->setFont(pointFont(11));
      description->setWordWrap(true);
      // The description takes the width the label leaves. Its height hint is a lower bound, so
      // wrapped lines are not squeezed away.
      description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
      row->addWidget(name, 0, Qt::AlignVCenter);
      row->addWidget(description, 1, Qt::AlignVCenter);
      rows->addLayout(row);
      // The lambda keeps the bare key pointer, which stays valid because it points at a string
      // literal in kFormats.
      keepStyled(*description, [name, description, key] {
        setTextColour(name, themeColor(QStringLiteral("accent")));
        description->setText(talvenLocalized(QString::fromLatin1(key)));
        setTextColour(description, withOpacity(themeColor(QStringLiteral("textPrimary")), 0.85));
      });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the 1-wide outline inside the widget: at a width of 200 the
    // path runs from 0.5 to 199.5 and the line covers 0 to 200. Without it the outer half would be
    // clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, themeColor(QStringLiteral("surface")));
    painter.setPen(QPen(themeColor(QStringLiteral("line")), 1));
    painter.drawPath(shape);
  }
};

}  // namespace

ConvertInfoView::ConvertInfoView(QWidget* parent) : InfoPage(parent) {
  setObjectName(QStringLiteral("convertInfo"));
  add(new TLVInfoHeader(QStringLiteral("cinfo_title"), QStringLiteral("cinfo_sub")));
  add(new TLVInfoSection(QStringLiteral("cinfo_flow")));
  add(infoLeadText(QStringLiteral("cinfo_flow_lead")));
  add(infoFlow(kConvertFlow, 0));
  add(new TLVInfoSection(QStringLiteral("cinfo_what")));
  for (const ConvertInfoCard& card : kPanes)
    add(new TLVInfoCard(QString::fromLatin1(card.icon), QString::fromLatin1(card.nameKey),
                        QString::fromLatin1(card.whatKey), QString::fromLatin1(card.edgeKey), false));
  add(new TLVInfoSection(QStringLiteral("cinfo_formats")));
  add(infoLeadText(QStringLiteral("cinfo_formats_text")));
  add(new FormatTable);
  add(new TLVInfoFootnote(QStringLiteral("cinfo_local")));
}
