#include "app/launch_decision.h"

namespace kest {

LaunchPlan decideLaunch(bool needsSetup, bool setupStarted, bool setupDone, bool paired)
{
    // A wizard that relaunched the helper left "setupStarted" behind: it comes back.
    if (needsSetup || (setupStarted && !setupDone))
        return {.showSetup = true};
    return {.markSetupFinished = true, .showSettings = !paired};
}

} // namespace kest
