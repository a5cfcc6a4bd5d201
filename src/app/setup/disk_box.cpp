/*
 * Draws the box that guides the user through granting a permission: numbered steps, a relaunch
 * link and the app's icon to drag. The step texts come from a static method that needs no widget,
 * and the constructor turns each into a label. The box keeps no state of its own; a click on the
 * link goes straight to the callback it was given.
 */
#include "app/setup/disk_box.h"

#include "app/widgets/app_drag_icon.h"
#include "app/widgets/bold_markup.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

QStringList DiskBox::stepsHtml(const QString &appName)
{
    // The name is inserted after the markup conversion and escaped for HTML, so "A<B" arrives as
    // "A&lt;B" and asterisks in a name are not taken for bold marks.
    return {
        boldMarkupToHtml(QCoreApplication::translate("Setup", "1. **시스템 설정 열기**를 눌러요.")),
        boldMarkupToHtml(QCoreApplication::translate("Setup", "2. 목록에서 **%1** 옆 스위치를 켜요.\n    목록에 없으면 오른쪽 아이콘을 끌어다 놓아요."))
            .arg(appName.toHtmlEscaped()),
        boldMarkupToHtml(QCoreApplication::translate("Setup", "3. 컴퓨터가 **종료 후 다시 열기**를 물으면 눌러요.\n    앱이 다시 켜지면 준비 끝이에요.")),
    };
}

DiskBox::DiskBox(const QString &appName, std::function<void()> relaunch, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("diskBox"));
    QColor fill = tint::secondary();
    fill.setAlphaF(0.12);
    // The selector uses the object name set above, which keeps the background and the rounding off
    // the child widgets.
    setStyleSheet(QStringLiteral("#diskBox { background: rgba(%1,%2,%3,%4); border-radius: 12px; }")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alphaF()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(6);
    for (const QString &html : stepsHtml(appName)) {
        QLabel *line = wrappingLabel(html, TextRole::callout, {});
        // Set outright, so Qt does not have to guess from the text whether it is HTML.
        line->setTextFormat(Qt::RichText);
        steps->addWidget(line);
    }
    auto *link = new QPushButton(QCoreApplication::translate("Setup", "허용했는데 그대로라면: 앱 다시 켜기"));
    link->setObjectName(QStringLiteral("relaunchLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(roleFont(TextRole::callout));
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                            .arg(tint::accent().name()));
    // The callback is called without a test for empty, so the caller must pass a real one.
    connect(link, &QPushButton::clicked, this, [relaunch = std::move(relaunch)] { relaunch(); });
    steps->addSpacing(2);
    // Left alignment keeps the button at its own width, so the empty space beside it is not
    // clickable.
    steps->addWidget(link, 0, Qt::AlignLeft);
    row->addLayout(steps, 1);
    row->addWidget(new AppDragIcon(56), 0, Qt::AlignTop);
}

} // namespace kest
