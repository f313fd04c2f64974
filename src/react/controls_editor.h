#pragma once
// The editor of the project's user controls: a header with their count, one
// collapsible row per control with its inline editor (one open at a time), the
// menu that adds a control for a used trigger key no control has yet, and the
// findings of the checks. Every change replaces the project's control list
// once, marks the project dirty and schedules the live push; the editor keeps
// no copy of the list, only which row is open. Main thread only.
#include "project/reaction_records.h"
#include "react/used_triggers.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ControlRow;
class EditProject;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

class TALVENControlsEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TALVENControlsEditor(EditProject& edit, QWidget* parent = nullptr);

  // The id whose row is open; empty for none.
  const std::string& openID() const { return openID_; }
  // The used triggers no control stands for, in their order.
  std::vector<TlvUsedTrigger> addable() const;

  // A control for the key at the end of the list, its row opened.
  void addControl(const std::string& key, bool isImpulse);
  // Every control with the control's id; its row closes when it was open.
  void removeControl(const TlvControl& control);
  // Opens the id's rows, or closes them when they are open.
  void toggleOpen(const std::string& id);
  // Changes the first control with the id; nothing without one.
  void updateControl(const std::string& id, const std::function<void(TlvControl&)>& change);
  // The first control with the id, else the row's own copy.
  const TlvControl& readControl(const std::string& id, const TlvControl& copy) const;
  // The row copy's translations with the code's entry set (removed for an
  // empty text) become those of the first control with its id.
  void setTranslation(const TlvControl& control, const std::string& code, const std::string& text);

  // What the editor shows.
  QLabel* countLabel() const { return count_; }
  QLabel* emptyText() const { return empty_; }
  QToolButton* addButton() const { return add_; }
  QMenu* addMenu() const { return menu_; }
  QLabel* noneAddableText() const { return noneAddable_; }
  const std::vector<ControlRow*>& rows() const { return rows_; }
  // The findings' lines as shown.
  QStringList findingTexts() const;

 private:
  void showControls();
  void applyTexts();
  // Stores the list once: dirty, live push.
  void store(std::vector<TlvControl> controls);

  EditProject& edit_;
  std::string openID_;
  QLabel* symbol_;
  QLabel* title_;
  QLabel* count_;
  QLabel* empty_;
  QWidget* rowBox_;
  QVBoxLayout* rowList_;
  std::vector<ControlRow*> rows_;
  std::vector<std::string> rowIDs_;
  QToolButton* add_;
  QMenu* menu_;
  QLabel* noneAddable_;
  QWidget* findingBox_;
  QVBoxLayout* findingList_;
  std::vector<QLabel*> findings_;
};
