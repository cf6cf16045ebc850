#pragma once

namespace ui::detail {

// Has the program, as it ends, wait for the threads the toolkit has stopped to be gone. Called
// before the first bus connection is made.
void AwaitToolkitThreadsAtExit();

// Whether a thread of the toolkit's own (its bus thread, its pooled threads) runs in this
// process.
bool ToolkitThreadsRun();

}  // namespace ui::detail
