#pragma once
// Program-wide notifications by name ("talvenOpenClipDialog", "tlvPatternChange",
// …): a poster and the code that acts on it never know each other. A post may
// carry a map of texts (numbers travel as decimal text). It reaches every
// observer of that name whose context object still lives, in the order they
// began to observe, before post() returns; postQueued() delivers it from the
// main thread's event loop instead, after what runs now has finished, posts
// keeping their order. Main thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>

using TALVENNotificationInfo = std::map<std::string, std::string>;

class TALVENNotificationHub : public QObject {
  Q_OBJECT
 public:
  static TALVENNotificationHub& shared();

  void post(const QString& name, const TALVENNotificationInfo& info = {});
  // The same post, made once the main thread's current work is done.
  void postQueued(const QString& name, TALVENNotificationInfo info);
  // handler runs on each post of name until context is destroyed or the
  // returned connection is disconnected.
  QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> handler);
  // The same, with the post's texts.
  QMetaObject::Connection observe(const QString& name, const QObject* context,
                                  std::function<void(const TALVENNotificationInfo& info)> handler);

 Q_SIGNALS:
  void posted(const QString& name, const TALVENNotificationInfo& info);
};

// Asks the timeline to open the clip settings of the selected clip.
inline constexpr const char* talvenOpenClipDialog = "talvenOpenClipDialog";
