// The highlighter the converter gives a file, chosen by its type.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <string>

// Attaches the highlighter for the type of the file at path (its extension, compared without case)
// to the control, owned by the control; answers false, attaching nothing, for a type without one.
bool AttachHighlighter(vela::TVelaMemo& memo, const std::string& path);
