/*
 * Shows the rig's speakers as rows of editable fields and writes edits back to the rig. Widgets
 * hold a list position, not a speaker, and look the speaker up in the rig each time they need it.
 * A change goes through edit, which hands the rig a whole new list; speakersChanged leads to
 * showSpeakers, which refreshes the rows or builds them anew when their number differs. The test
 * buttons take their symbol from the test engine's mode and active channel, so the table keeps no
 * test state of its own.
 */
#include "mixing/rig_sheet_speaker_table.h"

#include "app/lang.h"
#include "app/value_field.h"
#include "app/value_text.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet_symbols.h"
#include "mixing/rig_test_engine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kNameWidth = 60, kPortWidth = 46, kCoordinateWidth = 62;
constexpr int kButtonSize = 18, kButtonSymbolSize = 9;
constexpr int kButtonWidth = kButtonSize + 8;  // the symbol's frame and the bordered button's margin
constexpr int kRowSpacing = 6;  // the style's default gap between the cells of a row

// Reads with the current locale first, then with the C locale, so that "1.5"
// is taken under a locale that writes "1,5".
template <typename Read>
auto readNumber(const QString& text, Read read) {
  // The second reading runs only when the first fails, so a text both locales accept has the
  // current locale's meaning. The value is returned even when neither succeeds; callers must look
  // at ok first.
  bool ok = false;
  auto value = read(QLocale(), text.trimmed(), &ok);
  if (!ok) value = read(QLocale::c(), text.trimmed(), &ok);
  return std::pair{value, ok};
}

}  // namespace

std::optional<int64_t> readRigChannel(const QString& text) {
  const auto [value, ok] =
      readNumber(text, [](const QLocale& locale, const QString& t, bool* good) { return locale.toLongLong(t, good); });
  // "1" and "64" pass, "0" and "65" give none. The range is checked on the 64-bit value, before
  // anything narrows it.
  if (!ok || value < kFirstRigChannel || value > kLastRigChannel) return std::nullopt;
  return value;
}

std::optional<float> readRigCoordinate(const QString& text) { return readTypedFloat(text, QLocale()); }

// A stored 1.234 shows as "1.23", or as "1,23" where the locale writes a comma; the rig keeps the
// full value.
QString rigCoordinateText(float value) { return QLocale().toString(double(value), 'f', 2); }

RigSheetSpeakerTable::RigSheetSpeakerTable(SpeakerRig& rig, RigTestEngine& test, QWidget* parent)
    : QWidget(parent), rig_(rig), test_(test) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* header = new QHBoxLayout;
  header->setSpacing(kRowSpacing);
  // Stands in for the test button, which has no heading: 26 for the button and 6 for the gap after
  // it, 32 in all, so that "name" begins above the name fields.
  header->addSpacing(kButtonWidth + kRowSpacing);
  // The order and widths match the cells of a row from the name on. applyTexts fills these
  // headings by index from a list of five texts, so a column added here needs a text there, or the
  // loop reads past the end of that list.
  const std::pair<int, Qt::Alignment> cells[] = {{kNameWidth, Qt::AlignLeft},
                                                 {kPortWidth, Qt::AlignHCenter},
                                                 {kCoordinateWidth, Qt::AlignHCenter},
                                                 {kCoordinateWidth, Qt::AlignHCenter},
                                                 {kCoordinateWidth, Qt::AlignHCenter}};
  for (const auto& [width, alignment] : cells) {
    auto* cell = new QLabel(this);
    cell->setFixedWidth(width);
    cell->setAlignment(alignment | Qt::AlignVCenter);
    cell->setFont(monospacedFont(10, QFont::Medium));
    header->addWidget(cell);
    headerCells_.push_back(cell);
  }
  header->addStretch(1);
  column->addLayout(header);
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setSpacing(4);
  column->addLayout(rowsLayout_);
  column->addStretch(1);

  connect(&rig_, &SpeakerRig::speakersChanged, this, &RigSheetSpeakerTable::showSpeakers);
  // Starting a single test sets the active channel first and the mode after it, each with its own
  // signal. The buttons depend on both values, so both signals must redraw them.
  connect(&test_, &RigTestEngine::modeChanged, this, &RigSheetSpeakerTable::showTestState);
  connect(&test_, &RigTestEngine::activeChannelChanged, this, &RigSheetSpeakerTable::showTestState);
  keepStyled(*this, [this] { applyTexts(); });
  buildRows();
}

void RigSheetSpeakerTable::applyTexts() {
  const QString texts[] = {localized(QStringLiteral("name")), localized(QStringLiteral("port")), QStringLiteral("X"),
                           QStringLiteral("Y"), QStringLiteral("Z")};
  for (size_t i = 0; i < headerCells_.size(); ++i) {
    auto* cell = static_cast<QLabel*>(headerCells_[i]);
    cell->setText(texts[i]);
    setTextColour(cell, withOpacity(Qt::white, 0.55));
  }
  for (const Row& row : rows_) row.test->setToolTip(localized(QStringLiteral("test_speaker")));
}

void RigSheetSpeakerTable::buildRows() {
  // Deleting a line deletes the cells inside it. The pointers in rows_ are then dead, so both
  // lists are emptied before anything can use them.
  for (QWidget* w : rowWidgets_) delete w;
  rowWidgets_.clear();
  rows_.clear();
  const size_t count = rig_.speakers().size();
  for (size_t i = 0; i < count; ++i) {
    auto* line = new QWidget(this);
    auto* cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(kRowSpacing);
    Row row{};
    row.test = new RigSheetSymbolButton(QStringLiteral("play.fill"), kButtonSymbolSize, line);
    row.test->setFixedSize(kButtonWidth, kButtonSize + 4);
    row.test->setAutoDefault(false);
    // applyTexts reaches only the rows that exist when it runs, so a row built later gets its tool
    // tip here.
    row.test->setToolTip(localized(QStringLiteral("test_speaker")));
    // The position is captured by value; toggleSpeakerTest checks it against the list as it is at
    // the click.
    connect(row.test, &QPushButton::clicked, this, [this, i] { toggleSpeakerTest(i); });
    row.name = new QLineEdit(line);
    row.name->setFixedWidth(kNameWidth);
    row.name->setFont(monospacedFont(11));
    row.name->setText(QString::fromStdString(rig_.speakers()[i].name));
    // Every keystroke is the speaker's name at once.
    connect(row.name, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { edit(i, [&](TALVENRigSpeaker& s) { s.name = text.toStdString(); }); });
    row.channel = numberField(
        i, kPortWidth, [](const TALVENRigSpeaker& s) { return QLocale().toString(qlonglong(s.channel)); },
        [](const QString& text, TALVENRigSpeaker& s) {
          const std::optional<int64_t> channel = readRigChannel(text);
          if (channel) s.channel = *channel;
          return channel.has_value();
        });
    // One maker serves x, y and z: the pointer to member picks which float of the speaker is shown
    // and stored.
    const auto coordinate = [this, i](float TALVENRigSpeaker::* member) {
      return numberField(
          i, kCoordinateWidth, [member](const TALVENRigSpeaker& s) { return rigCoordinateText(s.*member); },
          [member](const QString& text, TALVENRigSpeaker& s) {
            const std::optional<float> value = readRigCoordinate(text);
            if (value) s.*member = *value;
            return value.has_value();
          });
    };
    row.x = coordinate(&TALVENRigSpeaker::x);
    row.y = coordinate(&TALVENRigSpeaker::y);
    row.z = coordinate(&TALVENRigSpeaker::z);
    for (QWidget* cell : {static_cast<QWidget*>(row.test), static_cast<QWidget*>(row.name),
                          static_cast<QWidget*>(row.channel), static_cast<QWidget*>(row.x),
                          static_cast<QWidget*>(row.y), static_cast<QWidget*>(row.z)}) {
      // numberField makes its fields as children of the table. They move into the line here, so
      // that deleting the line in the next rebuild takes them along.
      cell->setParent(line);
      cells->addWidget(cell);
    }
    cells->addStretch(1);
    rowsLayout_->addWidget(line);
    rowWidgets_.push_back(line);
    rows_.push_back(row);
  }
  showTestState();
}

ValueField* RigSheetSpeakerTable::numberField(size_t index, int width,
                                              std::function<QString(const TALVENRigSpeaker&)> text,
                                              std::function<bool(const QString&, TALVENRigSpeaker&)> store) {
  // The list may have become shorter than this position since the field was made; the field then
  // shows an empty text.
  auto valueText = [this, index, text] {
    return index < rig_.speakers().size() ? text(rig_.speakers()[index]) : QString();
  };
  // The field is made before its commit can name it.
  auto self = std::make_shared<ValueField*>(nullptr);
  // The commit reads what the field shows. A text left as it was shown is not
  // read again, so passing through a field never rounds a coordinate to the
  // two digits it shows; a refused text gives way to the stored value.
  auto commit = [this, index, self, valueText, store] {
    ValueField* field = *self;
    // The text is copied before endEdit, so the comparison and the reading below work on what the
    // user left in the field. With 1.234 stored and "1.23" still shown, the two texts are equal
    // and 1.234 stays.
    const QString typed = field->text();
    field->endEdit();
    // A refused text leaves the rig, and its file, as they were.
    if (typed != valueText() && index < rig_.speakers().size()) {
      // The store function writes to a copy, and only a success passes that copy on. Typing "65"
      // as a channel makes it return false, edit is not called, and showValue below brings the old
      // channel back.
      TALVENRigSpeaker speaker = rig_.speakers()[index];
      if (store(typed, speaker)) edit(index, [&speaker](TALVENRigSpeaker& s) { s = speaker; });
    }
    field->showValue();
  };
  auto* field = new ValueField(valueText, commit, {}, this);
  *self = field;
  field->setFixedWidth(width);
  field->setFont(monospacedFont(11));
  field->setAlignment(Qt::AlignRight);
  return field;
}

void RigSheetSpeakerTable::edit(size_t index, const std::function<void(TALVENRigSpeaker&)>& change) {
  // The change is made on a copy of the list, which then goes to the rig as a whole through
  // setSpeakers. The length stays the same, which lets showSpeakers keep the widgets the user is
  // typing in.
  TALVENRigSpeakerList speakers = rig_.speakers();
  if (index >= speakers.size()) return;
  change(speakers[index]);
  rig_.setSpeakers(speakers);
}

void RigSheetSpeakerTable::showSpeakers() {
  const TALVENRigSpeakerList& speakers = rig_.speakers();
  // Since rows go by position, an equal count is enough to reuse them, even if the speakers
  // themselves are others.
  if (speakers.size() != rows_.size()) return buildRows();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const QString name = QString::fromStdString(speakers[i].name);
    // setText moves the cursor to the end, so a name the field already shows, as after the user's
    // own keystroke, is left alone. It does not send textEdited either, so showing a name never
    // writes it back to the rig.
    if (row.name->text() != name) row.name->setText(name);
    for (ValueField* field : {row.channel, row.x, row.y, row.z}) field->valueChanged();
  }
  showTestState();
}

bool RigSheetSpeakerTable::underSingleTest(size_t index) const {
  // The test is known by its channel, not by its row. With two speakers on channel 3 and a single
  // test on 3, this is true for both, and either button stops the test.
  return index < rig_.speakers().size() && test_.mode() == QLatin1String("single") &&
         test_.activeChannel() == rig_.speakers()[index].channel;
}

void RigSheetSpeakerTable::showTestState() {
  for (size_t i = 0; i < rows_.size(); ++i)
    rows_[i].test->setSymbol(underSingleTest(i) ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
}

void RigSheetSpeakerTable::toggleSpeakerTest(size_t index) {
  if (index >= rig_.speakers().size()) return;
  if (underSingleTest(index))
    test_.stop();
  else
    test_.startSingle(rig_.speakers()[index].channel, rig_.speakers());
}
