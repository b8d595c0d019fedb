// The scripted acceptance run: drives the real interface and leaves screenshots and a report.
#pragma once

#include <functional>

namespace host {

class Desktop;

// The acceptance-test switches, each set when its variable is non-empty.
struct QaSwitches {
    bool exitDuringScroll = false; // TABULO_QA_EXIT_DURING_SCROLL
    bool animationHold = false; // TABULO_QA_ANIMATION_HOLD
    bool keepPreview = false; // TABULO_QA_KEEP_PREVIEW

    static QaSwitches fromEnvironment();
};

// One pause of the script, in seconds; false when the run has to end (the application quits).
using QaWait = std::function<bool(double seconds)>;

// Runs the script once into `desktop.qaDir`; returns when it is finished or cut short.
void runQA(Desktop& desktop, const QaSwitches& switches, const QaWait& wait);
// The same with the environment's switches, pausing on the desktop's stop signal so that a
// quit during the run is not held up by the remaining waits.
void runQA(Desktop& desktop);

} // namespace host
