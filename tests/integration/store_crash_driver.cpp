// qf-store-crash-driver [first step]: writes the statistics, trophies and preferences stores in an
// endless loop through the program's own store code, until it is killed. Before each operation it tells its
// standard output which stored values the store may hold while the operation runs ("<store> <lo>
// <hi>"), and after it "<store> done": statistics count attempts + caught + keep_actions (each
// write adds exactly one), trophies the number of the last seen catch id "c<k>", preferences "n".
// The data folder and the key folder come from LOCALAPPDATA and XDG_CONFIG_HOME.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/damaged_store.h"
#include "app/desktop_stats.h"
#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"

namespace {

using core::Json;

void say(const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: lines on a pipe arrive whole, whatever moment the kill comes.
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

long long counter(const Json& values, const char* name) { return core::json_int(values, name, 0); }

}  // namespace

int main(int argc, char** argv) {
  app::DesktopStats stats(core::SteadyClock::instance(), core::SystemWallClock::instance());
  const Json trophies = app::read_store(app::folder() / "trophies.json", app::StoreForm::plain_json)
                            .value_or(Json::object());
  long long last_catch = 0;
  if (const Json* seen = core::json_find(trophies, "seen"); seen != nullptr && seen->is_array() && !seen->empty()) {
    last_catch = std::stoll(seen->back().get<std::string>().substr(1));
  }
  Json prefs = app::load_profile();
  long long n = core::json_int(prefs, "n", 0);
  const std::string pad(4000, 'p');

  // The first operation (0 statistics, 1 a counted catch, 2 preferences), so that kills soon after
  // the start land on every store.
  for (int step = argc > 1 ? std::atoi(argv[1]) : 0;; step = (step + 1) % 3) {
    const Json total = stats.values(true);
    const long long written = counter(total, "attempts") + counter(total, "caught") + counter(total, "keep_actions");
    if (step == 0) {
      say("statistics " + std::to_string(written) + " " + std::to_string(written + 1));
      stats.add("attempts");
      say("statistics done");
    } else if (step == 1) {
      const long long next_catch = last_catch + 1;
      say("statistics " + std::to_string(written) + " " + std::to_string(written + 2));
      say("trophies " + std::to_string(last_catch) + " " + std::to_string(next_catch));
      stats.record_catch(Json{{"catch_id", "c" + std::to_string(next_catch)}, {"action", "keep"}});
      last_catch = next_catch;
      say("statistics done");
      say("trophies done");
    } else {
      say("preferences " + std::to_string(n) + " " + std::to_string(n + 1));
      prefs["n"] = ++n;
      prefs["pad"] = pad + std::to_string(n);
      app::save_profile(prefs);
      say("preferences done");
    }
  }
}
