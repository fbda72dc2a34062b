#include "cli/NumberOption.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace cli {
namespace {

// "1 to 65535", or "10 or 11" where the range holds two numbers.
template <typename Number>
std::string RangeWords(Number low, Number high)
{
    return std::to_string(low) + (high - low == 1 ? " or " : " to ") + std::to_string(high);
}

std::string DecimalText(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Refusal(const std::string& typed, const std::string& what, const std::string& range)
{
    return (typed.empty() ? std::string("\"\"") : typed) + " is not a " + what + " (" + range + ")";
}

// `text` read whole as a decimal number of type Number; false when it is not
// one or does not fit.
template <typename Number>
bool ReadWhole(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

template <typename Number>
CLI::Validator WholeNumberCheck(Number low, Number high, const std::string& what)
{
    const std::string range = RangeWords(low, high);
    return CLI::Validator(
        [low, high, what, range](std::string& value) {
            Number number = 0;
            if (!ReadWhole(value, number) || number < low || number > high)
                return Refusal(value, what, range);
            value = std::to_string(number);
            return std::string();
        },
        range);
}

}  // namespace

CLI::Validator WholeNumberIn(int64_t low, int64_t high, const std::string& what)
{
    return WholeNumberCheck(low, high, what);
}

CLI::Validator WholeNumberUpTo(uint64_t high, const std::string& what)
{
    return WholeNumberCheck<uint64_t>(0, high, what);
}

CLI::Validator DecimalIn(double low, double high, const std::string& what)
{
    const std::string range = DecimalText(low) + " to " + DecimalText(high);
    return CLI::Validator(
        [low, high, what, range](std::string& value) {
            double number = 0;
            // from_chars reads "inf" and "nan" too: no size of anything.
            if (!ReadWhole(value, number) || !std::isfinite(number) || number < low || number > high)
                return Refusal(value, what, range);
            return std::string();
        },
        range);
}

}  // namespace cli
