#pragma once
// Shared parts of the qf-probe subcommands.
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"

namespace probe {

// A subcommand: takes its arguments (after its name) and returns the exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

int choice_command(const std::vector<std::string>& args);
int hud_command(const std::vector<std::string>& args);
int line_command(const std::vector<std::string>& args);
int wave_command(const std::vector<std::string>& args);
int aim_command(const std::vector<std::string>& args);
int cast_ready_command(const std::vector<std::string>& args);
int rings_command(const std::vector<std::string>& args);
int reel_command(const std::vector<std::string>& args);
int find_command(const std::vector<std::string>& args);
int scene_command(const std::vector<std::string>& args);
int needs_command(const std::vector<std::string>& args);
int offer_command(const std::vector<std::string>& args);
int trap_command(const std::vector<std::string>& args);
int ocr_command(const std::vector<std::string>& args);
int catch_command(const std::vector<std::string>& args);
int ocr_check_command(const std::vector<std::string>& args);
int ocr_command(const std::vector<std::string>& args);
int catch_command(const std::vector<std::string>& args);
int ocr_check_command(const std::vector<std::string>& args);
int loss_command(const std::vector<std::string>& args);
int rod_command(const std::vector<std::string>& args);
int inventory_command(const std::vector<std::string>& args);

// The frame as the engine sees it: decoded in colour and resized to 1920 x 1080 when it has
// another size (a client of another size scaled to the reference frame).
cv::Mat reference_frame(const cv::Mat& picture);

// For each file: decodes it in colour and prints {"file": ..., <key>: analyse(picture)} as one
// JSON line, or {"file": ..., "error": ...} when it cannot be read or analysed. Returns 0 when
// every file was analysed, 1 otherwise.
int for_each_frame(const std::vector<std::string>& files, const std::string& key,
                   const std::function<core::Json(const cv::Mat&)>& analyse);

}  // namespace probe
