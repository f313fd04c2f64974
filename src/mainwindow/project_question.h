#pragma once
// A modal question about the editing project through the application's
// dialogs: the first button is the default (Return), Escape presses the last
// ("cancel"), and a box closed any other way counts as that last button too,
// so a question never ends in an answer the caller did not offer.
// Main thread.
#include "core/dialogs.h"

// The index of the button pressed.
int askProjectQuestion(TALVENAlert alert);
