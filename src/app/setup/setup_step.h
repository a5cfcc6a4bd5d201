#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kest {

struct SetupEnvironment;

// The first-run steps, in the order they are offered, tested, counted and listed.
enum class SetupStep { connect, calendar, accessibility, music, location, disk };

inline constexpr std::array<SetupStep, 6> allSetupSteps{SetupStep::connect,  SetupStep::calendar,
                                                        SetupStep::accessibility, SetupStep::music,
                                                        SetupStep::location, SetupStep::disk};
inline constexpr int setupStepCount = int(allSetupSteps.size());

// The step's position counted from 0.
constexpr int stepIndex(SetupStep step) { return int(step); }

// The step's identity: its case name.
QString rawValue(SetupStep step);
// Exactly one of the six names makes a step.
std::optional<SetupStep> setupStepFromRawValue(QStringView raw);

QString stepTitle(SetupStep step);
QString stepDetail(SetupStep step);
// The connect step has a label but no button: its code field drives it.
QString stepActionTitle(SetupStep step);

// Whether the step is already satisfied; a quick query that never prompts. Main thread.
bool isGranted(SetupStep step, const SetupEnvironment &env);
// Makes the system ask the user; returns at once. Main thread.
void perform(SetupStep step, const SetupEnvironment &env);

} // namespace kest
