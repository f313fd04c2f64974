#pragma once
// The approval pane's result card, shown while the last job's outcome holds a
// link and no error: the uploaded count and the expiry; the link (selectable,
// cut in the middle) with copy (Ctrl+C; "copied" for two seconds), mail,
// share (Ctrl+Shift+S) and open; the access code while there is one. Share
// opens a menu at its button with the text handed over: copy, e-mail, open
// (the desktop has no sharing picker). A link that is no http or https
// address is shown and can be copied, but mail, share and open stay off.
// Ctrl+C copies the link only while no field or label of the pane holds a
// text selection, which keeps its own copy. Main thread only.
#include "tools/common/tool_pane_parts.h"

#include <QPointer>

class ApprovalModel;
class ApprovalSymbolLabel;
class MiddleElidedLabel;
class QLabel;
class QMenu;
class QPushButton;

class ApprovalResultCard : public ToolCard {
  Q_OBJECT
 public:
  // pane: the pane whose keyboard focus the keys need.
  ApprovalResultCard(ApprovalModel& model, QWidget& pane, QWidget* parent = nullptr);
  // Shows the model's outcome; opens the share menu when items wait for it.
  void refresh();
  // The share menu last opened, while it is open.
  QMenu* shareMenu() const;

 private:
  QWidget* statusLine();
  QWidget* linkRow();
  QWidget* codeLine();
  bool textSelected() const;
  void openShareMenu();

  ApprovalModel& model_;
  QWidget& pane_;
  QLabel* ready_ = nullptr;
  QLabel* expires_ = nullptr;
  MiddleElidedLabel* link_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* mail_ = nullptr;
  QPushButton* share_ = nullptr;
  QPushButton* open_ = nullptr;
  QWidget* code_ = nullptr;
  QLabel* codeText_ = nullptr;
  QPointer<QMenu> menu_;
  bool menuPending_ = false;
};
