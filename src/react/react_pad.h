#pragma once
// One reactor pad: a trigger source in use with its symbol, short key,
// subtitle and number, lit while active. An impulse pad fires its key; a value
// pad is a latch: the first press holds its key, the next releases it. The pad
// keeps nothing of its own: the reactor space sets its record and its actions.
// Main thread only.
#include <QAbstractButton>
#include <QString>

#include <functional>
#include <string>

class TALVENReactPad : public QAbstractButton {
  Q_OBJECT
 public:
  struct Record {
    std::string key;
    QString icon;       // symbol name (triggerIcon)
    int number = 0;     // 1 … 9, 0 shows none
    bool isImpulse = true;
    bool active = false;  // held, or pulsing
    QString subtitle;
  };
  struct Actions {
    std::function<void()> onFire, onHold, onRelease;
  };

  TALVENReactPad(Record record, Actions actions, QWidget* parent = nullptr);

  const Record& record() const { return record_; }
  // The pad's source changed around it (its number, subtitle, light); the key stays.
  void setRecord(Record record);
  void setActive(bool active);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void press();
  void applyToolTip();

  Record record_;
  Actions actions_;
  QString shortKey_;
};
