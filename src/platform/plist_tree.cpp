/*
 * Wraps libplist for reading: parsePlist hands out a tree that owns its nodes, and the other
 * functions check a node's type before using it. Node pointers they return still belong to the
 * tree, so callers must neither free them nor keep them longer than it.
 */
#include "platform/plist_tree.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kest {

void PlistFree::operator()(void *node) const
{
    plist_free(static_cast<plist_t>(node));
}

PlistTree parsePlist(const QByteArray &bytes)
{
    // The length is passed on as 32 bits; a larger one would be cut short by the cast.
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

std::optional<QString> plistText(void *node)
{
    if (!node || plist_get_node_type(static_cast<plist_t>(node)) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(static_cast<plist_t>(node), &length);
    // The text still belongs to the node; the explicit length copies it past any NUL.
    return QString::fromUtf8(text, qsizetype(length));
}

namespace {

// The XML form writes a key whole, so a NUL in it shows there.
bool keyHoldsNul(plist_t key)
{
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(key, &xml, &length);
    // strlen stops at the first NUL, so a result short of the reported length reveals one. A
    // failed conversion counts as holding one.
    const bool holds = !xml || std::strlen(xml) != length;
    plist_to_xml_free(xml);
    return holds;
}

} // namespace

std::optional<QList<PlistEntry>> plistDictEntries(void *node)
{
    const auto dict = static_cast<plist_t>(node);
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return std::nullopt;
    QList<PlistEntry> entries;
    entries.reserve(plist_dict_get_size(dict));
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    for (plist_t value = nullptr; iter;) {
        plist_dict_next_item(dict, iter, nullptr, &value);
        // A null value marks the end of the dictionary.
        if (!value)
            break;
        const plist_t key = plist_dict_item_get_key(value);
        if (!key || keyHoldsNul(key)) {
            std::free(iter);
            return std::nullopt;
        }
        char *text = nullptr;
        plist_get_key_val(key, &text);
        entries.append({QString::fromUtf8(text), value});
        std::free(text);
    }
    std::free(iter);
    // An iteration that ended early must not pass for the whole dictionary.
    if (entries.size() != qsizetype(plist_dict_get_size(dict)))
        return std::nullopt;
    return entries;
}

} // namespace kest
