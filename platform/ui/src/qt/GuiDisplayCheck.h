#pragma once
// Whether the toolkit's platform can start, asked before the toolkit is:
// without a display the toolkit ends the process with an abort (and a core)
// inside QApplication's constructor, where no caller can answer it.
#include <string>
#include <vector>

namespace plat::ui::qt {

// Why the display the toolkit would open cannot be opened ("" when it can,
// or when the platform is not X's); the toolkit's own -platform and
// -display arguments count before QT_QPA_PLATFORM and DISPLAY.
std::string GuiDisplayFault(const std::vector<std::string>& arguments);

// The program's name for its one line on standard error: the last part of arguments[0].
std::string GuiProgramName(const std::vector<std::string>& arguments);

// Runs make (the toolkit application's constructor) so that a fatal message
// of the toolkit's start becomes one line on standard error naming the
// program and an exit with code 1, instead of an abort; the toolkit's
// platform warnings of a failed start are left out, those of a start that
// succeeds are passed on.
void WithToolkitStartGuarded(const std::string& program, void (*make)(void*), void* context);

}  // namespace plat::ui::qt
