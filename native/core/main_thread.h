// Which thread may call into the library, and the application object the library draws with.
#pragma once

namespace tabulo {

// The thread of the QCoreApplication when one exists; before that, the process's initial thread,
// which is where a QApplication has to be created and where the host creates its own.
bool onMainThread();

// Creates a QApplication when the process has none, so the library also works alone (tests,
// fuzzing). Without a reachable display it draws offscreen instead of aborting. Main thread only.
void ensureApplication();

} // namespace tabulo
