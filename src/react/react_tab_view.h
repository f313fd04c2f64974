#pragma once
// The create workspace in mode "react": the object column beside the editor
// pane (the current object's header with its rehearsal and reactive switch
// over its reaction lists, or an empty state), the monitor bar with the test
// pads and the presets bar. Each time it is shown its state starts afresh;
// when it goes away the rehearsal stops and the bus and the scene's claims
// are emptied. The delete confirmation is an alert of the program's dialogs.
// While the focus is inside the tab, Ctrl+N adds a trigger rather than a new
// project. Main thread only.
#include "react/react_tab_model.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedLayout;
class ReactMonitorBar;
class ReactObjectColumn;
class ReactPresetsBar;
class ReactRehearsalRow;
class ReactTriggerLists;

// An empty state: a symbol over a text, centred in the space it gets.
class ReactEmptyHint : public QWidget {
  Q_OBJECT
 public:
  ReactEmptyHint(QString symbol, QString textKey, QWidget* parent = nullptr);
  QString text() const;
  void applyTexts();

 private:
  QString symbol_, textKey_;
  QLabel* icon_;
  QLabel* text_;
};

class ReactTabView : public QWidget {
  Q_OBJECT
 public:
  // Takes the model the composition root built; the view owns it from here.
  explicit ReactTabView(std::unique_ptr<ReactTabModel> model, QWidget* parent = nullptr);

  ReactTabModel& model() const { return *model_; }
  ReactObjectColumn* objectColumn() const { return objects_; }
  ReactMonitorBar* monitorBar() const { return monitor_; }
  ReactPresetsBar* presetsBar() const { return presets_; }
  ReactRehearsalRow* rehearsalRow() const { return rehearsal_; }

  // What the editor pane shows now.
  bool showsNoObjects() const;
  bool showsDisabled() const;
  bool showsRehearsal() const;
  QString headerName() const;
  QLabel* playbackOffLabel() const { return playbackOff_; }
  QCheckBox* reactiveSwitch() const { return switch_; }
  // The current object's trigger and rule lists.
  ReactTriggerLists* lists() const { return lists_; }

  // Looks every text up again (a change of language).
  void applyTexts();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildEditorPane();
  void refresh();
  void askDelete();

  ReactTabModel* model_;
  std::string shownID_;  // the object the editor pane shows
  ReactObjectColumn* objects_;
  QStackedLayout* pane_;
  ReactEmptyHint* noObjects_;
  QWidget* editor_;
  QLabel* headerSymbol_;
  QLabel* name_;
  ReactRehearsalRow* rehearsal_;
  QLabel* playbackOffSymbol_;
  QLabel* playbackOff_;
  QLabel* switchLabel_;
  QCheckBox* switch_;
  QStackedLayout* body_;
  QScrollArea* listsScroll_;
  ReactTriggerLists* lists_;
  ReactEmptyHint* disabled_;
  ReactMonitorBar* monitor_;
  ReactPresetsBar* presets_;
};
