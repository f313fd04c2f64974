// The MIDI tab: what MIDI control will offer, as an introduction and a list of
// items still to come. Controllers themselves follow the DJ mode's MIDI maps.
#include "app/view_fonts.h"
#include "prefs/preferences_view.h"
#include "prefs/tab_symbols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QWidget* PreferencesView::midiTab() {
  return settingsPane([this](QVBoxLayout& pane) {
    QFrame* box = nullptr;
    QFormLayout* midi = section(pane, QStringLiteral("prefs_midi_title"), &box);
    // The whole section, its header included, is set at 12 pt.
    box->setFont(pointFont(12));
    pane.itemAt(pane.indexOf(box) - 1)->widget()->setFont(pointFont(12, QFont::DemiBold));

    // Wrapped over as many lines as it needs: the form gives a word-wrapped
    // label the height of its text at the row's width.
    QLabel* intro = hint(QStringLiteral("prefs_midi_intro"));
    intro->setFont(pointFont(12));
    midi->addRow(intro);

    for (const char* key : {"prefs_midi_todo1", "prefs_midi_todo2", "prefs_midi_todo3", "prefs_midi_todo4"}) {
      auto* item = new QWidget;
      auto* row = new QHBoxLayout(item);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(6);
      auto* icon = new QLabel;
      QLabel* text = label(QLatin1String(key));
      text->setFont(pointFont(12));
      text->setWordWrap(true);
      row->addWidget(icon, 0, Qt::AlignTop);
      row->addWidget(text, 1);
      bind([this, icon] {
        icon->setPixmap(
            symbolPixmap(QStringLiteral("circle.dotted"), 14, color(QStringLiteral("textPrimary")), devicePixelRatioF()));
      });
      midi->addRow(item);
    }
  });
}
