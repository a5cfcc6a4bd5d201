/*
 * Rewrites the field's text in display form after a user edit; setText() emits textChanged but not
 * textEdited, so the rewrite does not call itself again.
 */
#include "app/code_field.h"

#include "protocol/pairing.h"

#include <QLineEdit>

namespace kest {

void formatCodeBinding(const QString &newText, QLineEdit &field)
{
    const QString shown = Pairing::displayCode(newText);
    if (shown != newText) {
        field.setText(shown);
        field.setCursorPosition(int(shown.size()));
    }
}

void bindCodeFormatting(QLineEdit &field)
{
    QObject::connect(&field, &QLineEdit::textEdited, &field,
                     [&field](const QString &text) { formatCodeBinding(text, field); });
}

} // namespace kest
