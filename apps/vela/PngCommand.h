// `vela png FILE -o OUT.png`: draws a file, highlighted by its type, into a picture through the
// control's own painting.
#pragma once

#include <string>
#include <vector>

// Runs the png command with the arguments after "png"; answers the exit status.
int RunPng(const std::vector<std::string>& args);
