#pragma once

namespace ui::detail {

// Has the program, as it ends, wait for the toolkit's bus thread to be gone. Called before the
// first bus connection is made.
void AwaitBusThreadAtExit();

// Whether the toolkit's bus thread runs in this process.
bool BusThreadRuns();

}  // namespace ui::detail
