/*
 * Parses a command's arguments in two steps: TakeNumber removes a numeric option from the list,
 * then HasOperands requires that what is left is the right number of operands. That order matters,
 * because HasOperands refuses whatever still looks like an option. Both return false on failure,
 * one with a problem text for the caller to report, the other with the exit status of a usage
 * error it has already raised.
 */
#include "tools/author/arguments.h"

#include <cerrno>
#include <cstdlib>

#include "tools/author/report.h"

namespace {

bool ParseNumber(const std::string& text, long long lowest, long long highest, long long& value)
{
    // strtoll would read an empty text as 0 and stop at its end, so it would pass as a number.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // errno catches values beyond long long, and *end catches trailing characters, as in "12x".
    if (errno != 0 || *end != '\0' || number < lowest || number > highest)
        return false;
    value = number;
    return true;
}

// A lone "-" counts as an operand, but "-5" counts as an option.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

} // namespace

bool TakeNumber(Arguments& arguments, const std::string& option, long long lowest,
                long long highest, long long& value, std::string& problem)
{
    const std::string joined = option + "=";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string number;
        std::size_t taken = 1;
        if (argument == option) {
            if (i + 1 == arguments.size()) {
                problem = option + " needs a number";
                return false;
            }
            number = arguments[i + 1];
            taken = 2;
        } else if (argument.compare(0, joined.size(), joined) == 0) {
            number = argument.substr(joined.size());
        } else {
            continue;
        }
        if (!ParseNumber(number, lowest, highest, value)) {
            problem = option + " takes a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not \"" + number + "\"";
            return false;
        }
        // Only the first occurrence is taken; a repeated option stays in the list.
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + taken));
        return true;
    }
    // An absent option is no failure.
    return true;
}

bool HasOperands(const Arguments& arguments, std::size_t count, const std::string& command,
                 int& status)
{
    for (const std::string& argument : arguments) {
        if (IsOption(argument)) {
            status = UsageError(command, "unknown option " + argument);
            return false;
        }
    }
    if (arguments.size() != count) {
        status = UsageError(command, "takes " + std::to_string(count) + " arguments, not " +
                                             std::to_string(arguments.size()));
        return false;
    }
    return true;
}
