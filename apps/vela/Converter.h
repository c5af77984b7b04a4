// The converter: its command line and the conversion of each file.
#pragma once

#include <string>
#include <vector>

// Exit statuses.
enum : int { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

// Runs `vela` with its arguments (without the program name); messages go to standard error.
int RunVela(const std::vector<std::string>& args);
