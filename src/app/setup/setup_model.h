#pragma once

#include "app/setup/setup_environment.h"
#include "app/setup/setup_step.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>

namespace kest {

class PendingWait;

// One run of the first-run wizard: the step on screen, the latest grant of each step, the
// steps skipped in this run and the one-second celebration of a fresh grant. Nothing of it
// is stored. Main thread.
class SetupModel : public QObject {
    Q_OBJECT
public:
    // Starts at the first step to do, or finished at once when there is none.
    explicit SetupModel(SetupEnvironment env, QObject *parent = nullptr);
    ~SetupModel() override;

    // None once the wizard is finished, which is final.
    std::optional<SetupStep> shown() const { return shown_; }
    bool done(SetupStep step) const { return done_[stepIndex(step)]; }
    bool skipped(SetupStep step) const { return skipped_[stepIndex(step)]; }
    bool celebrating() const { return celebrating_; }
    const SetupEnvironment &environment() const { return env_; }

    // Runs the six grant tests; each result is written and signalled, changed or not.
    void refresh();
    // Shows the first step neither done nor skipped (one whose grant was lost comes back).
    void advance();
    // Skips the shown step and advances.
    void skip();
    void celebrate();
    // Ends the celebration and advances.
    void finishCelebration();

    // The watch loop: every second the grants are tested again; a grant of the shown step
    // is celebrated for a second before the next step comes. Stopping during a celebration
    // still ends it and advances.
    void startWatching();
    void stopWatching();
    bool watching() const { return watching_; }

signals:
    // Every change of the shown step after construction; the view slides the page in.
    void shownChanged();
    void doneChanged(SetupStep step);
    void skippedChanged();
    void celebratingChanged();

private:
    void watchTick();
    void endCelebrationWait();

    SetupEnvironment env_;
    std::optional<SetupStep> shown_;
    std::array<bool, setupStepCount> done_{};
    std::array<bool, setupStepCount> skipped_{};
    bool celebrating_ = false;
    bool watching_ = false;
    bool celebrationWait_ = false;
    std::unique_ptr<PendingWait> wait_;
};

} // namespace kest
