#pragma once
// The terms-of-use gate: a small modal window over the main window that
// summarises the terms in six points and lets the user read the full terms,
// accept them or quit. Accepting stores the current terms version in the
// settings; while that version is stored the gate never shows. Main thread.
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class TALVENPrefs;
class ThemeManager;

class TALVENTermsGate : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* currentVersion = "1.0";

  TALVENTermsGate(ThemeManager& themeMgr, QWidget* parent = nullptr);

  // Shows the gate modally unless the settings hold the current version;
  // returns once it has been accepted. quit is the application's quit request.
  static void presentIfNeeded(TALVENPrefs& prefs, const std::function<void()>& quit);

  QPushButton* acceptButton() const { return accept_; }

 Q_SIGNALS:
  void readRequested();
  void quitRequested();
  void accepted();

 private:
  void applyTheme();

  ThemeManager& themeMgr_;
  const QStringList lines_ = {"terms_l1", "terms_l2", "terms_l3", "terms_l4", "terms_l5", "terms_l6"};
  QPushButton* accept_ = nullptr;
};

// Opens the terms page of the maker's web site in the default browser.
void openTermsPage();
