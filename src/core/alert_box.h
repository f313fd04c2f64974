#pragma once
// The desktop's message box of an alert, built but not run: the icon of its
// style, the message in bold with the explanation below, the buttons in the
// alert's order, the first one the default, Escape pressing the alert's escape
// button. Main thread only.
#include "core/dialogs.h"

#include <QList>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

// buttons receives the box's buttons in the alert's order.
std::unique_ptr<QMessageBox> makeAlertBox(const TALVENAlert& alert, QWidget* parent, QList<QAbstractButton*>& buttons);
