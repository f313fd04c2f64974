#pragma once
// The scripted dialogs live with the tests' shared helpers.
#include "support/scripted_dialogs.h"
