// Reads the bytes as a Chrome "Bookmarks" file (the bar's tree, with favicons to match) and
// as its "Local State" (the last used profile), and checks that the tree can be sent.
#include "fuzz_input.h"

#include "protocol/json/codec.h"
#include "sources/bookmarks/chrome_bookmarks.h"

using namespace kest;
using kest::fuzz::expect;

namespace {

FaviconMap favicons()
{
    return {{QStringLiteral("https://example.com/"), QByteArray("\x89PNG", 4)},
            {faviconHostKey(QStringLiteral("https://docs.example.org/a?b#c")), QByteArray("GIF89a")}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = fuzz::bytes(data, size);
    const QList<Bookmark> bar = chromeBookmarkBar(file, favicons);
    expect(json::encode(bar).has_value());
    bookmarkUrls(bar);
    chromeLastUsedProfile(file);
    return 0;
}
