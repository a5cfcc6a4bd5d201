// Reads the bytes as the kernel's mount table, and checks its field decoding against the
// kernel's escaping of the bytes as a text: decoding gives the text back.
#include "fuzz_input.h"

#include "sources/status/mount_table.h"

using namespace kest;
using kest::fuzz::expect;

namespace {

// The kernel's form of a mount table field: space, tab, line feed and backslash in octal.
QByteArray escaped(const QByteArray &field)
{
    QByteArray out;
    for (const char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            out.append('\\').append(char('0' + (c >> 6))).append(char('0' + ((c >> 3) & 7))).append(char('0' + (c & 7)));
        else
            out.append(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray table = fuzz::bytes(data, size);
    for (const MountEntry &entry : parseMountInfo(table)) {
        expect(entry.mountPoint.startsWith(u'/'));
        isLocalDiskFileSystem(entry.fsType);
    }
    const QString field = QString::fromUtf8(table);
    expect(decodeMountField(escaped(field.toUtf8())) == field);
    return 0;
}
