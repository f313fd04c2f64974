/*
 * Runs the tabbed sheet that edits the project's profile. Only the chosen tab has controls:
 * rebuildTab creates them, and the field helpers register a refresher for each field through bind.
 * User edits go straight to the project and mark it dirty; the project's change signals come back
 * to refresh, which reruns the refreshers. When rebuildPending_ is raised, refresh builds the tab
 * anew instead of finishing the round.
 */
#include "profile/edit_profile_view.h"

#include "app/lang.h"
#include "app/typed_number_field.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "profile/profile_rows.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QIcon>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The label is a function so that its text is looked up when a view is built, not during static
// initialisation.
struct TabEntry {
  const char* id;
  const char* icon;  // desktop theme icon name
  QString (*label)();
};

// Tabs in display order; Ctrl+1 … Ctrl+6 follow it.
const TabEntry tabEntries[] = {
    {"package", "package-x-generic", [] { return localized(QStringLiteral("prof_package")); }},
    {"meta", "tag", [] { return localized(QStringLiteral("prof_meta")); }},
    {"timing", "appointment-soon", [] { return localized(QStringLiteral("prof_timing")); }},
    {"world", "applications-engineering", [] { return localized(QStringLiteral("prof_world")); }},
    {"physics", "weather-windy", [] { return localized(QStringLiteral("prof_physics")); }},
    {"audio", "audio-volume-medium", [] { return localized(QStringLiteral("prof_audio")); }},
};

QString tabStyle(bool selected) {
  return QStringLiteral(
             "QPushButton { border: none; border-radius: 7px; padding: 7px 12px; font-size: 12pt; font-weight: 500;"
             " color: %1; background: %2; }")
      .arg(selected ? QStringLiteral("black") : QStringLiteral("rgba(255, 255, 255, 0.65)"),
           selected ? cssColor(profileI4) : QStringLiteral("rgba(255, 255, 255, 0.06)"));
}

}  // namespace

// Built from tabEntries on the first call and shared afterwards, so the ids keep the display
// order.
const QStringList& EditProfileView::tabIds() {
  static const QStringList ids = [] {
    QStringList list;
    for (const TabEntry& entry : tabEntries) list << QString::fromLatin1(entry.id);
    return list;
  }();
  return ids;
}

EditProfileView::EditProfileView(EditProject& edit, TALVENPrefs& prefs, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent), edit_(edit), prefs_(prefs), openWindow_(std::move(openWindow)) {
  setObjectName(QStringLiteral("EditProfileView"));
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setMinimumSize(760, 520);
  setStyleSheet(QStringLiteral("#EditProfileView { background: %1; } QLabel { color: rgba(255, 255, 255, 0.9); }"
                               " QCheckBox { color: rgba(255, 255, 255, 0.9); }")
                    .arg(cssColor(profileBackground)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* tabBar = new QHBoxLayout;
  tabBar->setContentsMargins(16, 12, 16, 12);
  tabBar->setSpacing(4);
  // The index ties three things together: the entry, its shortcut (0 gives Ctrl+1, 5 gives Ctrl+6)
  // and its place in tabButtons_. rebuildTab relies on that last match when it highlights the
  // selected button.
  for (size_t i = 0; i < std::size(tabEntries); ++i) {
    const TabEntry& entry = tabEntries[i];
    auto* button = new QPushButton(QIcon::fromTheme(QLatin1String(entry.icon)), entry.label());
    button->setObjectName(QStringLiteral("tab_") + QLatin1String(entry.id));
    button->setIconSize(QSize(11, 11));
    button->setCursor(Qt::PointingHandCursor);
    const auto select = [this, id = QString::fromLatin1(entry.id)] { setTab(id); };
    connect(button, &QPushButton::clicked, this, select);
    // A shortcut of its own rather than the button's, which would click only after its press animation.
    auto* shortcut =
        new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))), this);
    connect(shortcut, &QShortcut::activated, this, select);
    tabBar->addWidget(button);
    tabButtons_.push_back(button);
  }
  tabBar->addStretch(1);
  column->addLayout(tabBar);
  column->addWidget(sheetDivider());

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  column->addWidget(scroll_, 1);
  column->addWidget(sheetDivider());

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(22, 14, 22, 14);
  auto* newProject = new QPushButton(localized(QStringLiteral("new_project")));
  newProject->setObjectName(QStringLiteral("new_project"));
  // An empty slot (no main window to clear the project) does nothing. A
  // project without tracks holds nothing but what was typed here: the new
  // project keeps the title just given to it.
  connect(newProject, &QPushButton::clicked, this, [this] {
    // Copied before onNewProject runs, because that call may clear the project. With tracks
    // present the copy stays empty and nothing is put back.
    const std::string kept = edit_.tracks().empty() ? typedTitle_ : std::string();
    onNewProject();
    // A title the project still has, or has been given by the call, wins over the typed one.
    if (kept.empty() || !edit_.title().empty()) return;
    edit_.setTitle(kept);
    edit_.markDirty();
  });
  auto* done = new QPushButton(localized(QStringLiteral("done")));
  done->setObjectName(QStringLiteral("done"));
  done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border-radius: 6px;"
                                     " padding: 5px 16px; font-weight: 600; }")
                          .arg(cssColor(profileI2.lighter(130))));
  connect(done, &QPushButton::clicked, this, &EditProfileView::dismiss);
  bottom->addWidget(newProject);
  bottom->addStretch(1);
  bottom->addWidget(done);
  column->addLayout(bottom);

  // Both keys do what the Done button does. Escape reverts nothing: typed text is already in the
  // project.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Return)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, &EditProfileView::dismiss);
  }

  // Every published change of the project (and the length unit) redraws the
  // bound controls, so the sheet follows edits made in other windows at once.
  const QMetaObject* meta = edit_.metaObject();
  // The slot is found by its text signature, so renaming refresh or giving it a parameter would
  // still compile but leave these connections failing at run time.
  const QMetaMethod onChange = metaObject()->method(metaObject()->indexOfSlot("refresh()"));
  // Starting at propertyOffset leaves out inherited properties such as objectName. A new property
  // with a notify signal is picked up without a change here; properties that share one signal each
  // add a connection, so refresh then runs once for each of them.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    if (meta->property(i).hasNotifySignal()) connect(&edit_, meta->property(i).notifySignal(), this, onChange);
  connect(&prefs_, &TALVENPrefs::lengthUnitChanged, this, &EditProfileView::refresh);

  // Comes last because it styles tabButtons_ and fills scroll_, which must both exist.
  rebuildTab();
}

EditProfileView::~EditProfileView() = default;

// Rebuilds even when the tab is already current. An id that matches no entry gets the package
// content, with no button highlighted.
void EditProfileView::setTab(const QString& id) {
  tab_ = id;
  rebuildTab();
}

void EditProfileView::rebuildTab() {
  // Lowered before the content is built, so a request raised during the build is not lost.
  rebuildPending_ = false;
  // The refreshers hold plain pointers to the old tab's controls, so they must go before those
  // controls are deleted and before the new tab registers its own.
  refreshers_.clear();
  for (size_t i = 0; i < tabButtons_.size(); ++i)
    tabButtons_[i]->setStyleSheet(tabStyle(tab_ == QLatin1String(tabEntries[i].id)));
  QWidget* content = nullptr;
  if (tab_ == QLatin1String("meta"))
    content = metaTab();
  else if (tab_ == QLatin1String("timing"))
    content = timingTab();
  else if (tab_ == QLatin1String("world"))
    content = worldTab();
  else if (tab_ == QLatin1String("physics"))
    content = physicsTab();
  else if (tab_ == QLatin1String("audio"))
    content = audioTab();
  else
    content = packageTab();
  content->setObjectName(QStringLiteral("content_") + tab_);
  content->setContentsMargins(22, 22, 22, 22);
  // The old content may be the sender of the change that rebuilds it.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // The area is empty by now. Had the old content still been in it, setWidget would have deleted
  // it on the spot, perhaps in the middle of its own signal.
  scroll_->setWidget(content);
}

// The first run gives a new control its value at once. The refresher then stays registered until
// the next rebuildTab, so it may only use controls of the current tab.
void EditProfileView::bind(std::function<void()> refresher) {
  refresher();
  refreshers_.push_back(std::move(refresher));
}

void EditProfileView::refresh() {
  // Once a refresher raises rebuildPending_, the rest are skipped, since their controls are about
  // to be replaced.
  for (size_t i = 0; i < refreshers_.size() && !rebuildPending_; ++i) refreshers_[i]();
  // Done after the loop, never from within a refresher: rebuildTab clears refreshers_ and would
  // destroy the function being run.
  if (rebuildPending_) rebuildTab();
}

// Closes the whole top-level window the sheet sits in; the hide that follows resets the scan state
// in hideEvent.
void EditProfileView::dismiss() { window()->close(); }

void EditProfileView::hideEvent(QHideEvent* event) {
  // A closed sheet starts afresh: a scan still running reports to nobody. A
  // minimised window (a spontaneous hide) keeps its scan.
  if (!event->spontaneous()) {
    // The new number means that a scan started under the old one no longer matches.
    ++scanRun_;
    scanProgress_ = 0.0;
    scanResult_ = -99.0f;
  }
  QWidget::hideEvent(event);
}

QLineEdit* EditProfileView::textField(std::function<std::string()> read,
                                      std::function<void(const std::string&)> write, int width,
                                      const QString& placeholder) {
  auto* field = new QLineEdit;
  field->setPlaceholderText(placeholder);
  // A width of 0 or less leaves the field at its natural width.
  if (width > 0) field->setFixedWidth(width);
  // textEdited reports only the user's typing, not setText, so a refresh neither writes back nor
  // marks the project dirty. Each keystroke is stored at once.
  connect(field, &QLineEdit::textEdited, this, [this, write](const QString& text) {
    write(text.toStdString());
    edit_.markDirty();
  });
  bind([field, read] {
    const QString value = QString::fromStdString(read());
    // A keystroke comes back here through the project's change signal. Setting the same text again
    // would move the cursor to the end, so typing in the middle of a word depends on this
    // comparison.
    if (field->text() != value) field->setText(value);
  });
  return field;
}

QWidget* EditProfileView::numberField(const QString& label, std::function<double()> read,
                                      std::function<void(double)> write, int width, const QString& placeholder) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  if (!label.isEmpty()) layout->addWidget(secondaryLabel(label));
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("number"));
  field->setPlaceholderText(placeholder);
  field->setFixedWidth(width);
  layout->addWidget(field);
  layout->addStretch(1);
  // The shortest form that reads back as the same double: 0.1 appears with one decimal, not as a
  // long binary expansion. Display and input use the same locale, so the decimal sign shown is
  // also the one accepted.
  const auto shown = [read] { return sheetLocale().toString(read(), 'g', QLocale::FloatingPointShortest); };
  // A number is taken when its edit ends, so that no value typed on the way
  // ("1" of "1e39") is stored.
  commitTypedNumbers(
      *field, shown,
      [this, write](double value) {
        write(value);
        edit_.markDirty();
      },
      sheetLocale());
  bind([field, shown] {
    // A focused field is left alone. Typing is not stored until the edit ends, so a refresh caused
    // by another change would otherwise replace a half-typed number with the stored one.
    if (!field->hasFocus() && field->text() != shown()) field->setText(shown());
  });
  return row;
}
