/*
 * Turns runAlert's result into the index of an offered button: with three buttons, -1 or 3 becomes
 * 2.
 */
#include "mainwindow/project_question.h"

#include "platform/thread_checks.h"

int askProjectQuestion(TALVENAlert alert) {
  TALVEN_ASSERT_MAIN_THREAD();
  const int last = static_cast<int>(alert.buttons.size()) - 1;
  alert.escapeButton = last;
  const int answer = talvenDialogs().runAlert(alert);
  return answer >= 0 && answer <= last ? answer : last;
}
