/*
 * Builds the side column for editing: track search, track list, splitter, mode buttons, one
 * exchangeable panel and the master meters. Its controls write to the shared view state or to the
 * project's selection, and the change signals of those two update the widgets, so a change made
 * elsewhere shows here too. showPanel settles which panel is on screen after a change of side
 * mode, selection, tracks or language, and keeps the present one when it still fits. Texts and
 * colours are set apart from the building, so they can be renewed without making the column again.
 */
#include "mainwindow/side_pane.h"

#include "app/divider.h"
#include "app/lang.h"
#include "app/shell_scene.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "app/window_placeholder.h"
#include "mainwindow/main_symbols.h"
#include "mainwindow/master_section.h"
#include "mainwindow/side_pane_views.h"
#include "mainwindow/studio_content_state.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/track_list_view.h"
#include "project/edit_project.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor sidePaneWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

// The hint shown while no track is selected. Whenever it comes on screen the
// main scene's motion preview stops: the track it previewed is no longer shown.
class SelectHint : public QLabel {
 public:
  SelectHint(ShellScene& scene, QWidget* parent) : QLabel(parent), scene_(scene) {
    setObjectName(QStringLiteral("selectHint"));
    setText(localized(QStringLiteral("select_hint")));
    setFont(pointFont(12));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(18, 0, 18, 0);
    setTextColour(this, sidePaneWhite(0.35f));
  }

 protected:
  // Hooked to showing rather than to construction, so the preview also stops when an existing hint
  // comes back on screen.
  void showEvent(QShowEvent* event) override {
    QLabel::showEvent(event);
    scene_.stopPreview();
  }

 private:
  ShellScene& scene_;
};

// The box is made without a parent and takes over content through its layout; whoever places the
// box owns both.
QWidget* padded(QWidget* content, int side) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(side, 0, side, 0);
  layout->addWidget(content);
  return box;
}

}  // namespace

// The state, project, model and rig are kept as references and must outlive the pane; the track
// rows are handed on to the list.
EditSidePane::EditSidePane(StudioContentState& state, EditProject& edit, StudioModel& model, SpeakerRig& rig,
                           std::unique_ptr<TrackFilterModel> trackRows,
                           std::function<InspectorPanelInputs(const EditTrack&)> inspectorInputs, QWidget* parent)
    : QWidget(parent),
      state_(state),
      edit_(edit),
      model_(model),
      rig_(rig),
      inspectorInputs_(std::move(inspectorInputs)) {
  setObjectName(QStringLiteral("editSidePane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // 1. Header: the title, space, the search field.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(18, 20, 18, 12);
  header->setSpacing(8);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("trackListHeader"));
  title_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  header->addWidget(title_, 0, Qt::AlignVCenter);
  header->addStretch(1);
  searchBox_ = new QWidget(this);
  searchBox_->setObjectName(QStringLiteral("trackSearchField"));
  auto* search = new QHBoxLayout(searchBox_);
  search->setContentsMargins(6, 3, 6, 3);
  search->setSpacing(4);
  magnifier_ = new QLabel(searchBox_);
  search_ = new QLineEdit(searchBox_);
  search_->setFrame(false);
  search_->setFixedWidth(110);
  search_->setText(state_.trackQuery());
  clear_ = new QToolButton(searchBox_);
  clear_->setAutoRaise(true);
  clear_->setFocusPolicy(Qt::NoFocus);
  clear_->setCursor(Qt::ArrowCursor);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QWidget* part : {static_cast<QWidget*>(magnifier_), static_cast<QWidget*>(search_),
                        static_cast<QWidget*>(clear_)})
    search->addWidget(part, 0, Qt::AlignVCenter);
  header->addWidget(searchBox_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  // 2. The list, exactly as high as the view state says.
  list_ = new TrackListView(std::move(trackRows), edit_, rig_, this);
  list_->setQuery(state_.trackQuery());
  column->addWidget(list_);

  // 3. Its splitter: dragging down makes the list taller.
  splitter_ = new TALVENDivider({.axis = TALVENDivider::Axis::h, .range = {kListMin, kListMax}, .invert = false,
                                 .reset = kListReset, .step = kListStep},
                                state_.tracksHeight(), [this](double value) { state_.setTracksHeight(value); }, this);
  column->addSpacing(2);
  column->addWidget(splitter_);
  column->addSpacing(2);

  // 4. The picker between the panels.
  picker_ = new QWidget(this);
  picker_->setObjectName(QStringLiteral("sidePaneModes"));
  auto* segments = new QHBoxLayout(picker_);
  segments->setContentsMargins(18, 0, 18, 10);
  segments->setSpacing(0);
  auto* group = new QButtonGroup(picker_);
  // Each button carries its mode and its label key as properties: the mode finds the button again
  // when the state changes, the key lets its text be looked up anew for another language.
  for (const auto& [key, value] : kModes) {
    auto* button = new QPushButton(picker_);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setProperty("sideMode", QString::fromLatin1(value));
    button->setProperty("labelKey", QString::fromLatin1(key));
    button->setChecked(state_.sideMode() == QLatin1String(value));
    group->addButton(button);
    segments->addWidget(button, 1);
    // A click only writes the mode to the state; the panel follows from sideModeChanged, the same
    // way as for a change that came from elsewhere.
    connect(button, &QPushButton::clicked, this,
            [this, mode = QString::fromLatin1(value)] { state_.setSideMode(mode); });
  }
  column->addWidget(picker_);

  // 5. The picked panel takes what height is left.
  panelArea_ = new QScrollArea(this);
  panelArea_->setObjectName(QStringLiteral("sidePaneContent"));
  panelArea_->setWidgetResizable(true);
  panelArea_->setFrameShape(QFrame::NoFrame);
  panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panelArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  panelArea_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  column->addWidget(panelArea_, 1);

  // 6. The master meters.
  master_ = new MasterSection(rig_, this);
  column->addWidget(master_);

  // The state holds the height as a fraction while widgets take whole pixels: 180.6 gives a list
  // 181 high, and the splitter keeps 180.6.
  auto relayoutList = [this] {
    list_->setFixedHeight(qRound(state_.tracksHeight()));
    splitter_->setValue(state_.tracksHeight());
  };
  connect(&state_, &StudioContentState::tracksHeightChanged, this, relayoutList);
  // The signal reports later changes only, so the starting height is applied by hand.
  relayoutList();
  // textEdited fires for the user's typing but not for setText, so the write-back below does not
  // come round to the state again.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setTrackQuery(text); });
  connect(clear_, &QToolButton::clicked, this, [this] { state_.setTrackQuery(QString()); });
  connect(&state_, &StudioContentState::trackQueryChanged, this, [this] {
    // setText moves the cursor to the end, so it is skipped when the field already holds the
    // query; otherwise typing in the middle of a word would throw the cursor out of place.
    if (search_->text() != state_.trackQuery()) search_->setText(state_.trackQuery());
    clear_->setVisible(!state_.trackQuery().isEmpty());
    list_->setQuery(state_.trackQuery());
  });
  clear_->setVisible(!state_.trackQuery().isEmpty());
  connect(list_, &TrackListView::trackClicked, this, &EditSidePane::selectTrack);
  connect(&state_, &StudioContentState::sideModeChanged, this, [this, group] {
    // The group is exclusive: checking the new button unchecks the old one, and unchecking the
    // checked button directly has no effect. A mode that matches no button therefore leaves the
    // last one checked.
    for (QAbstractButton* button : group->buttons())
      button->setChecked(button->property("sideMode").toString() == state_.sideMode());
    showPanel();
  });
  connect(&edit_, &EditProject::selectedIDChanged, this, &EditSidePane::showPanel);
  // Needed besides the selection: when the selected track leaves the list, the inspector has to
  // give way to the hint.
  connect(&edit_, &EditProject::tracksChanged, this, &EditSidePane::showPanel);
  keepStyled(*this, [this] { applyTextsAndColours(); });
  // The panel's views take their texts when they are made: a change of
  // language makes the shown one again (the inspector's sections keep their
  // open state in the user defaults).
  followLanguage(*this, [this] {
    // Forgetting the panel gets showPanel past its early return. The widget itself stays in the
    // scroll area until showPanel takes it out there, so it is not lost.
    panelWidget_ = nullptr;
    showPanel();
  });
}

// Gives null for a mode that has no button.
QAbstractButton* EditSidePane::modeButton(const QString& sideMode) const {
  for (auto* button : picker_->findChildren<QPushButton*>())
    if (button->property("sideMode").toString() == sideMode) return button;
  return nullptr;
}

// Gives a copy, which stays valid when the track list changes, and nothing when no track is
// selected or the selected id is no longer in the list.
std::optional<EditTrack> EditSidePane::selectedTrack() const {
  const std::optional<std::string>& id = edit_.selectedID();
  if (!id) return std::nullopt;
  for (const EditTrack& track : edit_.tracks())
    if (track.id == *id) return track;
  return std::nullopt;
}

void EditSidePane::selectTrack(const QString& trackId) { edit_.setSelectedID(trackId.toStdString()); }

// Picks the panel from side mode and selection, then swaps it in only if it differs from the one
// shown. The reactor mode wins over a selected track; in the other modes the selection decides
// between inspector and hint.
void EditSidePane::showPanel() {
  const std::optional<EditTrack> selected = selectedTrack();
  Panel wanted = Panel::hint;
  if (state_.sideMode() == QLatin1String("reactor"))
    wanted = Panel::reactor;
  else if (selected)
    wanted = Panel::inspector;
  // The reactor and the hint do not depend on the tracks; the inspector is built anew for another
  // track and follows changes of its own track itself, so a field being typed in keeps its focus.
  const std::optional<std::string> shown = selected ? std::optional(selected->id) : std::nullopt;
  // With track "a" in the inspector, an edit of "a" ends here; selecting "b" goes on and builds a
  // new inspector, and selecting nothing goes on to the hint.
  if (panelWidget_ && wanted == panel_ && (wanted != Panel::inspector || shown == shownTrack_)) return;
  panel_ = wanted;
  // Only the inspector belongs to a track, so the id is dropped for the other panels.
  shownTrack_ = wanted == Panel::inspector ? shown : std::nullopt;
  QWidget* content = nullptr;
  const SidePaneViews& views = sidePaneViews;
  switch (wanted) {
    case Panel::hint: content = new SelectHint(model_.talven(), nullptr); break;
    case Panel::reactor:
      // An empty view slot gets a placeholder, so there is a panel to show either way.
      content = padded(views.reactor ? views.reactor(edit_)
                                     : new TALVENWindowPlaceholder([] { return localized(QStringLiteral("reactor")); }, {}),
                       18);
      break;
    case Panel::inspector:
      // selected holds a track here, since the inspector is wanted only then. It is a local copy,
      // so the inputs made from it must not keep a reference to it.
      content = views.inspector ? views.inspector(inspectorInputs_(*selected))
                                : new TALVENWindowPlaceholder([] { return localized(QStringLiteral("inspector")); }, {});
      break;
  }
  // A view that brings its own object name keeps it; only an unnamed one gets the common name.
  content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("sidePanel") : content->objectName());
  // The old panel may be the sender of the change that brought us here: it goes once the event is done.
  if (QWidget* old = panelArea_->takeWidget()) old->deleteLater();
  // setWidget deletes a widget still in the area at once, which is why the old one is taken out
  // first. The area now owns content.
  panelArea_->setWidget(content);
  panelWidget_ = content;
}

void EditSidePane::applyTextsAndColours() {
  title_->setText(localized(QStringLiteral("tracks")).toUpper());
  setTextColour(title_, themeColor(QStringLiteral("accent2")));
  search_->setPlaceholderText(localized(QStringLiteral("ts_search")));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  // The symbols are drawn for the pixel ratio of the pane's screen: at ratio 2, a size of 11 needs
  // 22 pixels a side to look sharp.
  const qreal ratio = devicePixelRatioF();
  magnifier_->setPixmap(mainSymbol(QStringLiteral("magnifyingglass"), 11, dim, ratio));
  clear_->setIcon(QIcon(mainSymbol(QStringLiteral("xmark.circle.fill"), 12, dim, ratio)));
  // The id selector keeps the fill and rounded corners to the box itself, and the field inside
  // stays transparent over it. HexArgb carries the theme colours' alpha into the style sheet.
  searchBox_->setStyleSheet(QStringLiteral("#trackSearchField { background: %1; border-radius: 5px; }"
                                           "QLineEdit { background: transparent; color: %2; }")
                                .arg(themeColor(QStringLiteral("surface")).name(QColor::HexArgb),
                                     themeColor(QStringLiteral("textPrimary")).name(QColor::HexArgb)));
  for (auto* button : picker_->findChildren<QPushButton*>())
    button->setText(localized(button->property("labelKey").toString()));
  // The hint is the one panel given its text here. The check of panel_ keeps another panel that
  // happens to be a label from being overwritten.
  if (auto* hint = qobject_cast<QLabel*>(panelWidget_); hint && panel_ == Panel::hint)
    hint->setText(localized(QStringLiteral("select_hint")));
}
