/*
 * Holds the wizard's state and moves it from step to step. A one-second tick refreshes the grants;
 * when the shown step turns out granted, a celebration takes the tick's place, and its end
 * advances to the next open step. A single pending wait serves both, with celebrationWait_ telling
 * which one it is.
 */
#include "app/setup/setup_model.h"

#include "app/timing/waits.h"

namespace kest {

using namespace std::chrono_literals;

SetupModel::SetupModel(SetupEnvironment env, QObject *parent)
    : QObject(parent)
    , env_(std::move(env))
{
    refresh();
    for (SetupStep step : allSetupSteps)
        if (!done(step)) {
            shown_ = step;
            break;
        }
}

SetupModel::~SetupModel()
{
    wait_.reset();
}

void SetupModel::refresh()
{
    for (SetupStep step : allSetupSteps) {
        // A listener called here sees new values up to this step and old ones after it; the
        // picture is complete only with the last signal.
        done_[stepIndex(step)] = isGranted(step, env_);
        emit doneChanged(step);
    }
}

void SetupModel::advance()
{
    std::optional<SetupStep> next;
    for (SetupStep step : allSetupSteps)
        if (!done(step) && !skipped(step)) {
            next = step;
            break;
        }
    // An unchanged step sends no signal, so the view does not rebuild and slide in the same page.
    if (next == shown_)
        return;
    shown_ = next;
    emit shownChanged();
}

void SetupModel::skip()
{
    if (shown_ && !skipped(*shown_)) {
        skipped_[stepIndex(*shown_)] = true;
        emit skippedChanged();
    }
    advance();
}

void SetupModel::celebrate()
{
    if (celebrating_)
        return;
    celebrating_ = true;
    emit celebratingChanged();
}

void SetupModel::finishCelebration()
{
    if (celebrating_) {
        celebrating_ = false;
        emit celebratingChanged();
    }
    advance();
}

void SetupModel::startWatching()
{
    if (watching_)
        return;
    watching_ = true;
    watchTick();
}

void SetupModel::stopWatching()
{
    if (!watching_)
        return;
    watching_ = false;
    // Read before the flag is cleared; the wait is dropped before finishing, so its callback
    // cannot end the celebration a second time.
    const bool wasCelebrating = celebrationWait_;
    wait_.reset();
    celebrationWait_ = false;
    // A celebration cut short still ends, and the wizard still moves on.
    if (wasCelebrating)
        finishCelebration();
}

void SetupModel::watchTick()
{
    refresh();
    if (!watching_)
        return; // an observer stopped the loop
    if (shown_ && done(*shown_) && !celebrating_) {
        celebrate();
        celebrationWait_ = true;
        wait_ = env_.waits->after(1s, [this] { endCelebrationWait(); });
        return;
    }
    wait_ = env_.waits->after(1s, [this] { watchTick(); });
}

void SetupModel::endCelebrationWait()
{
    celebrationWait_ = false;
    finishCelebration();
    // Observers of the signals just sent may have stopped the loop. A grant found at second 0 is
    // celebrated until 1, and the grants are tested again at 2.
    if (watching_)
        wait_ = env_.waits->after(1s, [this] { watchTick(); });
}

} // namespace kest
