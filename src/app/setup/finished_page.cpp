/*
 * Builds the wizard's closing summary and keeps it in step with the model. The constructor creates
 * one row per setup step and stores each row's mark and "건너뜀" label under the step's index;
 * refreshRows then uses those indexes to restyle the rows in place. The model's doneChanged signal
 * drives later updates, so a grant won or lost while the summary is on screen shows without
 * rebuilding the page.
 */
#include "app/setup/finished_page.h"

#include "app/setup/setup_model.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kest {

FinishedPage::FinishedPage(SetupModel &model, QWidget *parent)
    : QWidget(parent)
    , model_(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(12);
    column->addStretch();

    auto *seal = new SymbolLabel(46);
    seal->setFixedHeight(60);
    seal->setSymbol(symbols::check(), tint::green());
    column->addWidget(seal, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QCoreApplication::translate("Setup", "준비 끝!"));
    title->setFont(roleFont(TextRole::title2, QFont::DemiBold));
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(6);
    for (SetupStep step : allSetupSteps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // Slot stepIndex(step) ties this row to its step; refreshRows finds the widgets by the
        // same index.
        marks_[stepIndex(step)] = new SymbolLabel(16);
        auto *name = new QLabel(stepTitle(step));
        name->setObjectName(QStringLiteral("summary-") + rawValue(step));
        name->setFont(roleFont(TextRole::body));
        skippedLabels_[stepIndex(step)] = new QLabel(QCoreApplication::translate("Setup", "건너뜀"));
        skippedLabels_[stepIndex(step)]->setObjectName(QStringLiteral("skipped-") + rawValue(step));
        skippedLabels_[stepIndex(step)]->setFont(roleFont(TextRole::body));
        setTextColor(*skippedLabels_[stepIndex(step)], tint::secondary());
        row->addWidget(marks_[stepIndex(step)]);
        row->addWidget(name);
        row->addWidget(skippedLabels_[stepIndex(step)]);
        row->addStretch();
        rows->addLayout(row);
    }
    // A widget around the rows lets the block be centred as a whole, while the stretch ending each
    // row keeps the marks lined up on the left.
    auto *rowsBox = new QWidget;
    rowsBox->setLayout(rows);
    column->addWidget(rowsBox, 0, Qt::AlignHCenter);

    footnote_ = wrappingLabel(QCoreApplication::translate("Setup", "건너뛴 것은 설정 창의 \"처음 설정 다시 보기\"에서 언제든 할 수 있어요."),
                              TextRole::callout, tint::secondary());
    footnote_->setObjectName(QStringLiteral("footnote"));
    footnote_->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote_);
    column->addStretch();

    connect(&model_, &SetupModel::doneChanged, this, &FinishedPage::refreshRows);
    // Runs after the labels have their parents: setVisible(true) on a parentless widget would open
    // it as a window of its own.
    refreshRows();
}

void FinishedPage::refreshRows()
{
    // Skipping is not consulted, only the grant: a step skipped earlier but granted since gets the
    // green check. With only calendar missing, five rows show checks, calendar shows the minus and
    // "건너뜀", and the footnote stays visible.
    bool allDone = true;
    for (SetupStep step : allSetupSteps) {
        const bool done = model_.done(step);
        allDone = allDone && done;
        if (done)
            marks_[stepIndex(step)]->setSymbol(symbols::check(), tint::green());
        else
            marks_[stepIndex(step)]->setSymbol(symbols::minus(), tint::secondary());
        skippedLabels_[stepIndex(step)]->setVisible(!done);
    }
    footnote_->setVisible(!allDone);
}

} // namespace kest
