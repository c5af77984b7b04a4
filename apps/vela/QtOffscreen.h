#pragma once

// Which Qt application a command needs: printing needs the widgets one, drawing text only the GUI one.
enum class TQtApplication { Gui, Widgets };

// Starts Qt once for the process, off screen (so no display is needed) unless QT_QPA_PLATFORM names
// another platform, and makes Qt the toolkit's backend.
void StartQtOffscreen(TQtApplication kind);
