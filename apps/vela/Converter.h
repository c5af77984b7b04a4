// The converter: its command line and the conversion of each file.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <string>
#include <vector>

// Exit statuses.
enum : int { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

// Runs `vela` with its arguments (without the program name); messages go to standard error.
int RunVela(const std::vector<std::string>& args);

// Sets a control up for a source file (a fixed-pitch face, no wrap, layout on need), loads the file
// ("-": standard input, UTF-8 unless it has a byte-order mark) and highlights it by its type, or as a
// file ending in .lang when lang is given; raises TFileError.
void LoadSource(vela::TVelaMemo& memo, const std::string& input, const std::string& lang);

// Reads a line range "A:B", "A:" or ":B" (lines counted from 1) into first and last, leaving an open
// end as it is; raises std::invalid_argument with the message to show.
void ParseLineRange(const std::string& range, int32_t& first, int32_t& last);
