#pragma once
// Light declaration of the project's JSON value type for headers that only pass it around.
#include <nlohmann/json_fwd.hpp>

namespace core {
// Insertion-ordered JSON value: member order is part of every recorded or sent map.
using Json = nlohmann::ordered_json;
}  // namespace core
