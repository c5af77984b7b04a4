// `vela pdf FILE -o OUT.pdf`: prints a file, highlighted by its type, into a PDF file with the
// printer's default page set-up.
#pragma once

#include <string>
#include <vector>

// Runs the pdf command with the arguments after "pdf"; answers the exit status.
int RunPdf(const std::vector<std::string>& args);
