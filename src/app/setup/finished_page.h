#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace kest {

class SetupModel;
class SymbolLabel;

// The summary once no step is left: a row per step, "건너뜀" on each one not granted,
// and a footnote while any is not. It follows later grants and losses.
class FinishedPage : public QWidget {
    Q_OBJECT
public:
    explicit FinishedPage(SetupModel &model, QWidget *parent = nullptr);

private:
    void refreshRows();

    SetupModel &model_;
    std::array<SymbolLabel *, 6> marks_{};
    std::array<QLabel *, 6> skippedLabels_{};
    QLabel *footnote_;
};

} // namespace kest
