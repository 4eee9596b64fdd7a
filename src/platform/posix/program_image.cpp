#include "platform/program_image.h"

namespace platform {

bool is_program_image(std::string_view leading_bytes) { return leading_bytes.substr(0, 4) == "\x7f" "ELF"; }

}  // namespace platform
