#pragma once

#include <functional>

// The orderly end of the program after a fatal data error. By default it hides
// every window and leaves the event loop with status 1; tests record it instead.
namespace quorvit::gui {

void setFatalStopHandler(std::function<void()> handler);
void fatalStop();

} // namespace quorvit::gui
