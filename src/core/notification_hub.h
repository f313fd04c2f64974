#pragma once
// Program-wide notifications by name ("talvenOpenClipDialog", …): a poster and
// the views that act on it never know each other. A post reaches every
// observer of that name whose context object still lives, in the order they
// began to observe, before post() returns. Main thread only.
#include <QObject>
#include <QString>
#include <functional>

class TALVENNotificationHub : public QObject {
  Q_OBJECT
 public:
  static TALVENNotificationHub& shared();

  void post(const QString& name);
  // handler runs on each post of name until context is destroyed or the
  // returned connection is disconnected.
  QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> handler);

 Q_SIGNALS:
  void posted(const QString& name);
};

// Asks the timeline to open the clip settings of the selected clip.
inline constexpr const char* talvenOpenClipDialog = "talvenOpenClipDialog";
