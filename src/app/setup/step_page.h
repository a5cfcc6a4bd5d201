#pragma once

#include "app/setup/setup_step.h"

#include <QWidget>

class QLabel;

namespace kest {

class SetupModel;
class SymbolLabel;

// One step's page: its symbol, title and explanation, then the code field (tablet step) or
// the instructions (full-disk step). While a celebration runs it shows the green check and
// "됐어요!" instead, whatever the step.
class StepPage : public QWidget {
    Q_OBJECT
public:
    StepPage(SetupStep step, SetupModel &model, QWidget *parent = nullptr);

    SetupStep step() const { return step_; }
    void setCelebrating(bool celebrating);

private:
    SetupStep step_;
    SymbolLabel *symbol_;
    QLabel *title_;
};

} // namespace kest
