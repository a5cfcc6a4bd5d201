#pragma once

#include <QByteArray>

#include <memory>

namespace kest {

// libplist nodes are untyped pointers (plist_t); a tree is freed with its owner.
struct PlistFree {
    void operator()(void *node) const;
};
using PlistTree = std::unique_ptr<void, PlistFree>;

// A binary or XML property list read from memory; null when the bytes are empty, larger
// than libplist reads, or not a property list.
PlistTree parsePlist(const QByteArray &bytes);

// The item under `key` when `node` is a dictionary holding it, else null.
void *plistDictItem(void *node, const char *key);

} // namespace kest
