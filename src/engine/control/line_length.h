#pragma once
// The line-lock length in metres, as the user gives it: 0 (lock off) or a positive number in
// steps of 0.1 m, a comma accepted as the decimal point.
#include <string_view>

namespace engine {

// The refusal text (a std::invalid_argument carries it).
inline constexpr std::string_view kLineLengthRefusal = "Длина: 0 (выкл.) или положительное число с точностью до 0,1 м";

// Blanks around the text are ignored and "," reads as "."; the text is taken as an exact decimal
// number (sign, digits, point, exponent; "_" between digits). It must be finite, not negative and
// equal to itself rounded to one decimal place within 28 significant digits ("3,5" and "3.50"
// pass, "3.25" does not). Gives the nearest double; throws std::invalid_argument otherwise.
double parse_line_length(std::string_view text);

// The same check on a number's shortest round-trip text (3.5 -> "3.5", 1e-05 -> "1e-05").
double parse_line_length(double value);

}  // namespace engine
