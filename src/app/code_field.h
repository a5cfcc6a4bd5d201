#pragma once

#include <QString>

class QLineEdit;

namespace kest {

// Every pairing-code field shows the code in its display form as it is typed: upper case,
// only the code's letters, at most eight, a hyphen after the fourth.

// Writes the display form of newText into the field when it differs from the text; an
// equal text is left alone, so the write-back causes no further change.
void formatCodeBinding(const QString &newText, QLineEdit &field);

// Runs formatCodeBinding on every edit the user makes to the field (not on the program's
// own writes), keeping the cursor at the end.
void bindCodeFormatting(QLineEdit &field);

} // namespace kest
