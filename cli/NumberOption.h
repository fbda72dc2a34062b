#pragma once
// The check of every numeric option: the value is read as a decimal number,
// and one that is not a number, or lies outside the option's range, is
// refused in words that say what the option wants:
//   --codepage: 0 is not a code page number (1 to 65535)
// CLI11's own checks print the limits of the type (a 300-digit range for a
// double) and read "010" as octal; these do neither.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace cli {

// A whole number from `low` to `high`, in decimal digits alone (a leading
// zero is no octal mark: "010" is ten, as an install number is). Given to
// the option with transform(), which lets it hand the option the plain
// digits. `what` names what the number is: "code page number".
CLI::Validator WholeNumberIn(int64_t low, int64_t high, const std::string& what);
// The same for an unsigned 64-bit option, whose range may reach past int64_t.
CLI::Validator WholeNumberUpTo(uint64_t high, const std::string& what);
// A finite decimal number (digits, a point, an exponent) from `low` to
// `high`; given with check().
CLI::Validator DecimalIn(double low, double high, const std::string& what);

}  // namespace cli
