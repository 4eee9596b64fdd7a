#pragma once
// Where the vision's template and glyph files live, and how they are read.
#include <filesystem>
#include <string_view>

namespace cv {
class Mat;
}

namespace vision {

// The program folder's "assets" folder (ROOT / "assets").
std::filesystem::path assets_dir();

// ROOT / "assets" / name.
std::filesystem::path asset_path(std::string_view name);

// Reads the file whole and decodes it in memory: a file that cannot be read throws the file
// system's error (std::system_error naming the path); bytes that do not decode as an image throw
// core::CodedError("asset_unreadable") with the message "Cannot read " + the file's full path.
cv::Mat read_grey_asset(const std::filesystem::path& path);    // 8-bit, one channel
cv::Mat read_colour_asset(const std::filesystem::path& path);  // 8-bit, three channels B, G, R

}  // namespace vision
