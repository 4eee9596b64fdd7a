#pragma once
// What the window needs of an update client: a check for a newer build, the download of an offer
// with progress reports, and a cancel that ends either from another thread. The program's client
// is update::UpdateClient; tests pass their own through WindowServices.
#include <functional>
#include <memory>
#include <optional>

#include "core/json_fwd.h"

namespace gui {

class UpdateClientApi {
 public:
  // One progress report: "stage", "received", "total" and, with "retry", "attempt".
  using Progress = std::function<void(const core::Json& values)>;

  virtual ~UpdateClientApi() = default;
  // The signed offer of a newer build, or nothing.
  virtual std::optional<core::Json> check() = 0;
  // The verified download of `offer`: {"envelope", "file"}.
  virtual core::Json download(const core::Json& offer, const Progress& progress) = 0;
  // Ends a check or download under way and every later one ("update_cancelled"); any thread.
  virtual void cancel() = 0;
};

// The program's client over the public configuration, read now.
std::shared_ptr<UpdateClientApi> make_program_update_client();

}  // namespace gui
