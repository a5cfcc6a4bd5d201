// Reads the bytes as a calendar's colour text: a colour comes only from "#RRGGBB" or
// "#RRGGBBAA", nothing before or after, and is the colour written.
#include "fuzz_input.h"

#include "platform/linux/calendar_folders.h"

#include <QColor>

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const QColor color = parseCalendarColor(text);
    if (!color.isValid())
        return 0;
    expect((text.size() == 7 || text.size() == 9) && text.front() == u'#');
    for (const QChar c : QStringView(text).sliced(1))
        expect(c.isDigit() ? c.unicode() < 0x80 : QStringLiteral("abcdefABCDEF").contains(c));
    expect(color.name() == text.first(7).toLower());
    return 0;
}
