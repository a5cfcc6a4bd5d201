// Reads the bytes as the version file of the update check, against a few running versions,
// and compares the bytes' two halves as version texts. A newer version is plain, short and
// orders after the running one; the order is antisymmetric and every text equals itself.
#include "fuzz_input.h"

#include "server/update/update.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    for (const QString &current : {QStringLiteral("0"), QStringLiteral("1.0.0"), QStringLiteral("2.10")}) {
        if (const std::optional<QString> newer = Update::newerVersion(body, current)) {
            expect(!newer->isEmpty() && newer->size() <= 12 && Update::compareVersions(*newer, current) > 0);
            for (const QChar c : *newer)
                expect(c == u'.' || (c >= u'0' && c <= u'9'));
        }
    }

    const QString text = QString::fromUtf8(body);
    const QStringView a = QStringView(text).first(text.size() / 2);
    const QStringView b = QStringView(text).sliced(text.size() / 2);
    expect(Update::compareVersions(a, b) == -Update::compareVersions(b, a));
    expect(Update::compareVersions(a, a) == 0);
    return 0;
}
