#include "gui/window_constants.h"

#include "platform/paths.h"

namespace gui {

std::filesystem::path ROOT() { return platform::program_root(); }

std::filesystem::path ART() { return ROOT() / "assets" / "orlim"; }

}  // namespace gui
