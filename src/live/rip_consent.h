#pragma once
// The user's consents to record: at all (`accepted`) and with the duo source
// (`duoAccepted`). Both start false with every start of the program and are
// never stored; once given, a consent holds until the program quits. Main thread.
#include <QObject>

class TALVENRipConsent : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool accepted READ accepted WRITE setAccepted NOTIFY changed)
  Q_PROPERTY(bool duoAccepted READ duoAccepted WRITE setDuoAccepted NOTIFY changed)

 public:
  static TALVENRipConsent& shared();

  bool accepted() const { return accepted_; }
  bool duoAccepted() const { return duoAccepted_; }
  void setAccepted(bool on);
  void setDuoAccepted(bool on);

 Q_SIGNALS:
  void changed();

 private:
  bool accepted_ = false;
  bool duoAccepted_ = false;
};
