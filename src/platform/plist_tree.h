#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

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

// The text of a string node, NULs included; none for any other node. libplist's copying
// getters abort the process on a text or key that holds a NUL (both formats can store one).
std::optional<QString> plistText(void *node);

// A dictionary's entries in order; none when `node` is no dictionary or one of its keys
// holds a NUL (libplist has no getter for a key's length, and its key getter aborts then).
struct PlistEntry {
    QString key;
    void *value = nullptr;
};
std::optional<QList<PlistEntry>> plistDictEntries(void *node);

} // namespace kest
