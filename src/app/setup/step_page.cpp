/*
 * Builds a setup step's page as one vertical column and switches it between its normal and its
 * celebrating look. The constructor creates the symbol, title and explanation, adds a
 * step-specific widget where there is one, then lets setCelebrating fill in symbol and title. The
 * step is stored, so that the normal look can be restored after a celebration.
 */
#include "app/setup/step_page.h"

#include "app/setup/connect_section.h"
#include "app/setup/disk_box.h"
#include "app/setup/setup_model.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace kest {

namespace {

Symbol stepSymbol(SetupStep step)
{
    switch (step) {
    case SetupStep::connect: return symbols::connect();
    case SetupStep::calendar: return symbols::calendar();
    case SetupStep::accessibility: return symbols::accessibility();
    case SetupStep::music: return symbols::music();
    case SetupStep::location: return symbols::location();
    case SetupStep::disk: return symbols::disk();
    }
    // Reached only by a value outside the cases above; the result then has no icon names and no
    // fallback text.
    return {};
}

} // namespace

StepPage::StepPage(SetupStep step, SetupModel &model, QWidget *parent)
    : QWidget(parent)
    , step_(step)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(14);
    // This stretch and the one added last share the spare height, which keeps the content
    // vertically centred.
    column->addStretch();

    symbol_ = new SymbolLabel(46);
    symbol_->setObjectName(QStringLiteral("stepSymbol"));
    // The label was made 46 square; only its height changes, so the symbol is still drawn at 46
    // with 7 pixels free above and below.
    symbol_->setFixedHeight(60);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);

    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("stepTitle"));
    title_->setFont(roleFont(TextRole::title2, QFont::DemiBold));
    column->addWidget(title_, 0, Qt::AlignHCenter);

    QLabel *detail = wrappingLabel(stepDetail(step), TextRole::body, tint::secondary());
    detail->setObjectName(QStringLiteral("stepDetail"));
    detail->setAlignment(Qt::AlignHCenter);
    // At most 400 wide: the page's column is 472. A wrapping label laid out with an
    // alignment loses its height for width and gets cut, so it spans the column instead.
    detail->setContentsMargins(36, 0, 36, 0);
    column->addWidget(detail);

    const SetupEnvironment &env = model.environment();
    if (step == SetupStep::connect)
        column->addWidget(new ConnectSection(env.server));
    else if (step == SetupStep::disk)
        column->addWidget(new DiskBox(appDisplayName(), env.relaunch));
    column->addStretch();
    // Must come after symbol_ and title_ are created, since it writes to both; a page made during
    // a celebration starts with the check.
    setCelebrating(model.celebrating());
}

void StepPage::setCelebrating(bool celebrating)
{
    if (celebrating)
        symbol_->setSymbol(symbols::check(), tint::green());
    else
        symbol_->setSymbol(stepSymbol(step_), tint::accent());
    title_->setText(celebrating ? QCoreApplication::translate("Setup", "됐어요!") : stepTitle(step_));
}

} // namespace kest
