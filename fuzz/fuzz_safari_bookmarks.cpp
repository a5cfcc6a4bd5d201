// Reads the bytes as Safari's bookmarks property list (binary or XML) and checks that the
// bar's tree can be sent.
#include "fuzz_input.h"

#include "protocol/json/codec.h"
#include "sources/bookmarks/safari_bookmarks.h"

using namespace kest;
using kest::fuzz::expect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<Bookmark> bar = safariBookmarks(fuzz::bytes(data, size));
    expect(json::encode(bar).has_value());
    bookmarkUrls(bar);
    return 0;
}
