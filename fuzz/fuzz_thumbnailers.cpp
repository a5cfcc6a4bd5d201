// Reads the bytes as a .thumbnailer file and, whole, as an Exec value. A split command
// quoted back by the desktop-entry rules splits into the same arguments, and the field
// codes are replaced inside each argument without adding or losing one.
#include "fuzz_input.h"

#include "platform/linux/desktop_thumbnailers.h"

using namespace kest;
using kest::fuzz::expect;

namespace {

QString quoted(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out.append(u'\\');
        out.append(c);
    }
    return out + u'"';
}

void checkArguments(const QStringList &arguments)
{
    QStringList requoted;
    for (const QString &argument : arguments)
        requoted.append(quoted(argument));
    expect(DesktopThumbnailers::splitCommand(requoted.join(u' ')) == arguments);
    const QStringList substituted = DesktopThumbnailers::substitute(
        arguments, QStringLiteral("/home/user/그림 %i.png"), QStringLiteral("/tmp/t/thumbnail.png"), 256);
    expect(substituted.size() == arguments.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = fuzz::bytes(data, size);
    if (const auto entry = DesktopThumbnailers::parseEntry(file, QStringLiteral("fuzz.thumbnailer"))) {
        expect(!entry->entry.command.isEmpty());
        checkArguments(entry->entry.command);
    }
    if (const std::optional<QStringList> arguments = DesktopThumbnailers::splitCommand(QString::fromUtf8(file)))
        checkArguments(*arguments);
    return 0;
}
