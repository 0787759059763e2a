#pragma once
// Test hooks of the GUI library: what a test needs of the toolkit itself,
// without naming a toolkit type (tests include no toolkit header).
#include <functional>

#include "ui/Gui.h"

namespace plat::ui {

// On the GUI thread: runs a modal dialog of the toolkit (its own nested
// event loop) until EndDialogForTesting ends it; gives the result.
UIQT_API int ExecDialogForTesting();
// Ends the innermost dialog ExecDialogForTesting runs with that result;
// false when none runs.
UIQT_API bool EndDialogForTesting(int result);
// From any thread: queues the call through the toolkit's own event queue,
// to run on the GUI thread when the toolkit handles its events.
UIQT_API void PostToolkitCallForTesting(std::function<void()> call);

}  // namespace plat::ui
