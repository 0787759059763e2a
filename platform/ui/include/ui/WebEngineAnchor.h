#pragma once
// The web view's benchmark anchor: bare Qt WebEngine doing the same work
// with nothing of ours in between. Only the benchmarks link it
// (platform_ui_web_anchor); it runs on the GUI thread of a started GUI
// (ui/Gui.h). No Qt type appears here.
#include <string>

namespace plat::ui {

// A bare QWebEnginePage shows the HTML text (set as its content, so under
// 2 MB); then the milliseconds for that many calls, one after another, of
// the page's function with the text as its one string argument, each made
// with QWebEnginePage::runJavaScript and waited for in a local event loop
// until its callback has the result. Negative when the page did not load.
double AnchorPageCallsMillis(const std::string& html, const std::string& function, const std::string& argument,
                             int calls);

}  // namespace plat::ui
