#pragma once

#include <QString>

namespace kest {

// Rich text for a label from our own text with bold parts between double asterisks: the
// text is HTML-escaped, a line break stays a break and the spaces that open a line are
// kept (a Markdown reader would fold both away). Names from elsewhere go into the result
// already escaped, through arg().
QString boldMarkupToHtml(const QString &text);

} // namespace kest
