#include "gui/update_client_api.h"

#include "core/json.h"
#include "update/secure_update.h"

namespace gui {
namespace {

class ProgramUpdateClient final : public UpdateClientApi {
 public:
  std::optional<core::Json> check() override { return client_.check(); }

  core::Json download(const core::Json& offer, const Progress& progress) override {
    return client_.download(offer, [&progress](const update::Progress& report) {
      if (!progress) return;
      core::Json values{{"stage", report.stage}, {"received", report.received}, {"total", report.total}};
      if (report.stage == "retry") values["attempt"] = report.attempt;
      progress(values);
    });
  }

  void cancel() override { client_.cancel(); }

 private:
  update::UpdateClient client_;
};

}  // namespace

std::shared_ptr<UpdateClientApi> make_program_update_client() { return std::make_shared<ProgramUpdateClient>(); }

}  // namespace gui
