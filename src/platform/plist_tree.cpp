#include "platform/plist_tree.h"

#include <plist/plist.h>

#include <limits>

namespace kest {

void PlistFree::operator()(void *node) const
{
    plist_free(static_cast<plist_t>(node));
}

PlistTree parsePlist(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    return PlistTree(root);
}

void *plistDictItem(void *node, const char *key)
{
    if (!node || plist_get_node_type(static_cast<plist_t>(node)) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(static_cast<plist_t>(node), key);
}

} // namespace kest
