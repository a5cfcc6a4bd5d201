// Decodes the bytes as a udev-encoded label, and checks the decoding against udev's own
// escaping of the bytes as a text (every byte outside its safe set as \xNN, UTF-8
// sequences kept): decoding gives the text back.
#include "fuzz_input.h"

#include "platform/linux/udev_labels.h"

#include <QList>

using namespace kest;
using kest::fuzz::expect;

namespace {

QString escaped(const QString &text)
{
    static const QByteArray safe = "#+-.:=@_";
    QString out;
    for (const char32_t c : text.toUcs4()) {
        const bool ascii = c < 0x80;
        const bool kept = !ascii || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                       || safe.contains(char(c));
        if (kept)
            out.append(QString::fromUcs4(&c, 1));
        else
            out.append(QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0')));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    decodeUdevText(text);
    expect(decodeUdevText(escaped(text)) == text);
    return 0;
}
