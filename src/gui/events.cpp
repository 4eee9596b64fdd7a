#include "gui/events.h"

namespace gui {

Events::Events(QObject* parent) : QObject(parent) {
  // Queued delivery copies the data through the meta-type system.
  qRegisterMetaType<core::Json>("core::Json");
}

}  // namespace gui
