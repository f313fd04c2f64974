// The "timing" tab: stage tempo, downbeat and the two flags; frame rate and SMPTE start.
#include "app/lang.h"
#include "profile/edit_profile_view.h"
#include "profile/profile_columns.h"
#include "profile/profile_rows.h"
#include "profile/profile_rules.h"
#include "project/edit_project.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

QWidget* EditProfileView::timingTab() { return twoColumns(tempoSection(), timecodeSection()); }

// Each control is wired twice: one function writes the user's edit to the project, and another
// reads the project's value back into the control. A new control needs both.
QWidget* EditProfileView::tempoSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_tempo"))));
  // Any number the field accepts is stored; the motion code guards its own divisions.
  QWidget* bpm = numberField({}, [this] { return edit_.stageBPM(); }, [this](double v) { edit_.setStageBPM(v); }, 100);
  bpm->setObjectName(QStringLiteral("stage_bpm"));
  layout->addWidget(labeledRow(localized(QStringLiteral("stage.bpm")), bpm));
  QLineEdit* downbeat = textField([this] { return edit_.downbeatOffset(); },
                                  [this](const std::string& v) { edit_.setDownbeatOffset(v); }, 100,
                                  QStringLiteral("0.000"));
  downbeat->setObjectName(QStringLiteral("downbeat_offset"));
  layout->addWidget(labeledRow(localized(QStringLiteral("downbeat_offset")), downbeat));

  // A row of the table pairs a flag's getter and setter as member pointers, so one loop body wires
  // both checkboxes.
  struct Flag {
    const char* name;
    QString label;
    bool (EditProject::*read)() const;
    void (EditProject::*write)(bool);
  };
  const Flag flags[] = {
      {"beatmatch_able", localized(QStringLiteral("beatmatch_able")), &EditProject::beatmatchAble,
       &EditProject::setBeatmatchAble},
      {"dj_able", localized(QStringLiteral("dj_able")), &EditProject::djAble, &EditProject::setDjAble},
  };
  for (const Flag& flag : flags) {
    auto* box = new QCheckBox(flag.label);
    box->setObjectName(QLatin1String(flag.name));
    // The setter is captured by value because the table is a local that is gone when a click
    // arrives. The clicked signal comes from the user's action and not from setChecked, so showing
    // the project's value does not mark it as changed.
    connect(box, &QCheckBox::clicked, this, [this, write = flag.write](bool on) {
      (edit_.*write)(on);
      edit_.markDirty();
    });
    bind([this, box, read = flag.read] { box->setChecked((edit_.*read)()); });
    layout->addWidget(box);
  }
  return section;
}

QWidget* EditProfileView::timecodeSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_timecode"))));
  auto* fps = new QComboBox;
  fps->setObjectName(QStringLiteral("fps"));
  fps->setFixedWidth(110);
  // %g drops trailing zeros: 23.976 shows as "23.976" and 24 as "24". Items are added in the order
  // of frameRateChoices, which the handler below relies on to use the item index as an index into
  // that array.
  for (double rate : frameRateChoices) fps->addItem(QString::asprintf("%g", rate), rate);
  connect(fps, &QComboBox::activated, this, [this](int index) {
    edit_.setFps(frameRateChoices[static_cast<size_t>(index)]);
    // Comes after setFps, so that the update works with the new rate.
    edit_.updateTimecodeCache();
    edit_.markDirty();
  });
  // Another rate (from the settings' default) selects nothing.
  bind([this, fps] {
    // A project at 25 selects item 2; one at 29.97 has no equal choice and gets -1, which clears
    // the selection instead of showing a wrong rate.
    const auto index = frameRateIndex(edit_.fps());
    fps->setCurrentIndex(index ? static_cast<int>(*index) : -1);
  });
  layout->addWidget(labeledRow(localized(QStringLiteral("fps")), fps));
  // The start travels as text in both directions; nothing here parses it.
  QLineEdit* start = textField([this] { return edit_.smpteStartOffset(); },
                               [this](const std::string& v) { edit_.setSmpteStartOffset(v); }, 120,
                               QStringLiteral("01:00:00:00"));
  start->setObjectName(QStringLiteral("smpte_start"));
  layout->addWidget(labeledRow(localized(QStringLiteral("smpte_start")), start));
  layout->addWidget(hintText(localized(QStringLiteral("smpte_hint"))));
  return section;
}
