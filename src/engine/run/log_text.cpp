#include "engine/run/log_text.h"

#include "core/json.h"
#include "core/pyjson.h"

namespace engine {

std::string text_form(const core::Json& value) { return core::dumps(value, core::DumpOptions::raw_utf8()); }

}  // namespace engine
