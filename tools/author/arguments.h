#pragma once

#include <cstddef>
#include <string>

#include "tools/author/commands.h"

// The command lines of the tool's commands: operands and numeric options.

// Takes "OPTION N" or "OPTION=N" out of the arguments, N a whole number from `lowest` to
// `highest`; `value` keeps what it held when the option is not there. False with the problem
// for a missing or bad N.
bool TakeNumber(Arguments& arguments, const std::string& option, long long lowest,
                long long highest, long long& value, std::string& problem);

// A command line of exactly `count` operands and no options; false with the usage status.
bool HasOperands(const Arguments& arguments, std::size_t count, const std::string& command,
                 int& status);
