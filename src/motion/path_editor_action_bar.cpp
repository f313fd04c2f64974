/*
 * Lays out the editor's action buttons and status line and keeps them in step with the model.
 * Clicks go to the model or to the free action functions, which change the model; its signals then
 * come back to showState() for the buttons and showStatus() for the line. Selection and track
 * changes in the project also lead to showState(), because some actions need a selected track.
 * Colours are baked into style sheets and icons, so both functions run again when the theme
 * changes.
 */
#include "motion/path_editor_action_bar.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/path_editor_actions.h"
#include "motion/path_editor_look.h"
#include "motion/path_editor_model.h"
#include "motion/path_editor_symbols.h"
#include "project/edit_project.h"
#include "project/path_adm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps the alpha in the text as #AARRGGBB; the plain form would drop it and make the faint
// colours opaque.
QString hex(const QColor& colour) { return colour.name(QColor::HexArgb); }

// A bordered button, or a prominent one filled with the accent colour.
void styleButton(QPushButton* button, const QString& textRole, bool prominent) {
  const QString text = prominent ? QStringLiteral("#ffffffff") : hex(themeColor(textRole));
  const QString ground = prominent ? hex(themeColor(QStringLiteral("accent"))) : QStringLiteral("transparent");
  // Used only as the ground of a disabled button. A prominent one keeps a weak accent fill, a
  // bordered one stays transparent.
  const QString faint = prominent ? hex(themeColorAt(QStringLiteral("accent"), 0.35)) : QStringLiteral("transparent");
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                     " padding: 3px 9px; }"
                     "QPushButton:disabled { color: %4; background: %5; }")
          .arg(text, ground, hex(themeColor(QStringLiteral("line"))), hex(themeColorAt(textRole, 0.35)), faint));
}

QPushButton* actionButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setFont(pointFont(12));
  button->setIconSize({12, 12});
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

void setSymbol(QPushButton* button, const QString& symbol, const QColor& colour) {
  button->setIcon(pathEditorIcon(symbol, 12, colour, button->devicePixelRatioF()));
}

}  // namespace

PathActionBar::PathActionBar(PathEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  add_ = actionButton(QString());
  localizeText(*add_, QStringLiteral("path_add"));
  connect(add_, &QPushButton::clicked, &model_, &PathEditorModel::addNode);
  save_ = actionButton(QString());
  localizeText(*save_, QStringLiteral("path_save"));
  connect(save_, &QPushButton::clicked, this, [this] { saveToLibrary(model_); });
  // Gets no fixed text key, unlike its neighbours: its label depends on whether the preview runs
  // and is set in showState().
  live_ = actionButton(QString());
  connect(live_, &QPushButton::clicked, this, [this] { toggleLive(model_); });
  bake_ = actionButton(QString());
  localizeText(*bake_, QStringLiteral("path_bake"));
  connect(bake_, &QPushButton::clicked, this, [this] { bakeToLanes(model_); });
  rate_ = new QComboBox;
  rate_->setFixedWidth(82);
  rate_->setFont(pointFont(11));
  for (const PathADMRate& rate : kPathADMRates) {
    rate_->addItem(QString::fromLatin1(rate.label), rate.hz);
    // The item must be added before it can be made current. When no rate equals the model's, the
    // picker stays on its first entry, while the model keeps its own value until the user picks
    // one.
    if (rate.hz == model_.admHz()) rate_->setCurrentIndex(rate_->count() - 1);
  }
  // This signal comes only from a choice by the user, not from setting the index in code. The rate
  // is read from the item's data, so the label can change freely.
  connect(rate_, &QComboBox::activated, this, [this](int index) { model_.setAdmHz(rate_->itemData(index).toDouble()); });
  adm_ = actionButton(QString());
  localizeText(*adm_, QStringLiteral("padm_export"));
  connect(adm_, &QPushButton::clicked, this, [this] { exportADM(model_); });
  bar->addWidget(add_);
  bar->addWidget(save_);
  auto* rule = new PathEditorRule(Qt::Vertical, 0.3);
  rule->setFixedHeight(18);
  bar->addWidget(rule);
  bar->addWidget(live_);
  bar->addWidget(bake_);
  bar->addStretch(1);
  bar->addWidget(rate_);
  bar->addWidget(adm_);
  stack->addLayout(bar);

  auto* line = new QHBoxLayout;
  line->setSpacing(6);
  statusSymbol_ = new QLabel;
  statusSymbol_->setAlignment(Qt::AlignTop);
  status_ = new QLabel;
  status_->setFont(pointFont(10));
  status_->setWordWrap(true);
  line->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
  line->addWidget(status_, 1);
  stack->addLayout(line);

  for (auto changed : {&PathEditorModel::pathChanged, &PathEditorModel::liveOnChanged})
    connect(&model_, changed, this, &PathActionBar::showState);
  connect(&model_, &PathEditorModel::statusChanged, this, &PathActionBar::showStatus);
  // Both the selection and the track list decide whether selectedTrack() finds a track, so either
  // can switch the live and bake buttons.
  connect(&model_.edit(), &EditProject::selectedIDChanged, this, &PathActionBar::showState);
  connect(&model_.edit(), &EditProject::tracksChanged, this, &PathActionBar::showState);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, [this] {
    showState();
    showStatus();
  });
  // The live label, the ADM tooltip and the status hint are chosen by state, so a change of
  // language has to pick them again here.
  followLanguage(*this, [this] {
    showState();
    showStatus();
  });
}

QString PathActionBar::statusRole() const {
  // The empty text is tested first, so the hint stays dim whatever the failure flag says.
  if (model_.status().isEmpty()) return QStringLiteral("textDim");
  return model_.statusFailed() ? QStringLiteral("warn") : QStringLiteral("ok");
}

void PathActionBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showState();  // the ADM writer may have been installed since
}

// Sets enabled states, texts, icons and styles from scratch on each call, so it can be called at
// any time and in any order with showStatus(). With two nodes but no selected track, saving is
// enabled, and so is the export if a writer is installed, while live and bake stay off. With one
// node only adding is left.
void PathActionBar::showState() {
  const bool twoNodes = model_.path().nodes.size() >= 2;
  const bool track = model_.selectedTrack() != nullptr;
  const bool live = model_.liveOn();
  save_->setEnabled(twoNodes);
  live_->setEnabled(twoNodes && track);
  bake_->setEnabled(twoNodes && track);
  // The export depends on a hook that may be unfilled; the tooltip then tells why the button is
  // off.
  const bool writer = writeADMBWFHook.isFilled();
  adm_->setEnabled(twoNodes && writer);
  adm_->setToolTip(writer ? localized(QStringLiteral("padm_density_hint"))
                          : localized(QStringLiteral("padm_unavailable")));

  const QString primary = QStringLiteral("textPrimary");
  const QString liveRole = live ? QStringLiteral("warn") : QStringLiteral("accent");
  live_->setText(live ? localized(QStringLiteral("path_unassign")) : localized(QStringLiteral("path_assign")));
  const QColor text = themeColor(primary);
  setSymbol(add_, QStringLiteral("plus"), text);
  setSymbol(save_, QStringLiteral("tray.and.arrow.down"), text);
  setSymbol(live_, live ? QStringLiteral("stop.circle") : QStringLiteral("play.circle"), themeColor(liveRole));
  // White to match the label of the one prominent button, whose ground is the accent colour in
  // place of the window's.
  setSymbol(bake_, QStringLiteral("square.and.arrow.down"), Qt::white);
  setSymbol(adm_, QStringLiteral("waveform.badge.plus"), text);
  for (QPushButton* button : {add_, save_, adm_}) styleButton(button, primary, false);
  // The running preview turns the button to the warning colour, in text and symbol alike, since
  // both take liveRole.
  styleButton(live_, liveRole, false);
  styleButton(bake_, primary, true);
}

void PathActionBar::showStatus() {
  const QString role = statusRole();
  const QString& status = model_.status();
  status_->setText(status.isEmpty() ? localized(QStringLiteral("path_live_hint")) : status);
  setTextRole(status_, role);
  // The symbol is a finished pixmap and does not follow a colour role by itself, so it is drawn
  // again with each status.
  statusSymbol_->setPixmap(pathEditorSymbol(QStringLiteral("info.circle"), 10, themeColor(role), devicePixelRatioF()));
}
