#pragma once
// What the window needs of the worker process it runs: whether one runs, starting, stopping and
// sending it commands. WorkerSession is the real one; tests use a recording double.
#include <string>

#include "core/json_fwd.h"

namespace app {

class WorkerControl {
 public:
  virtual ~WorkerControl() = default;
  virtual bool running() const = 0;
  virtual bool start(const core::Json& config, const std::string& fish_action) = 0;
  virtual void stop(const std::string& source) = 0;
  virtual void send(const core::Json& value) = 0;
};

}  // namespace app
