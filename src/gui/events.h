#pragma once
// The one road by which background threads hand results to the window: the signal `event` carries an
// event name and its data. Connected with Qt's automatic connection to a receiver on the GUI thread,
// an event emitted there is handled before the emit returns; one emitted on any other thread is
// queued to the GUI thread and handled there later, in emit order.
#include <QObject>
#include <QString>

#include "core/json.h"

namespace gui {

class Events : public QObject {
  Q_OBJECT

 public:
  explicit Events(QObject* parent = nullptr);

  using QObject::event;  // the signal below would hide the virtual event handler

 Q_SIGNALS:
  void event(const QString& name, const core::Json& data);
};

}  // namespace gui

Q_DECLARE_METATYPE(core::Json)
