#pragma once

#include "protocol/json/codec.h"

// About how many bytes a wire-model value keeps on the heap: its texts, byte strings and
// list elements, walked over all its fields. Shared copies count in full, so a value counts
// at most what keeping it can cost. Scalars are counted in the record that holds them.

namespace kest::json {

template<class T>
struct HeldBytes {
    static_assert(std::is_arithmetic_v<T> || std::is_same_v<T, Date>, "no way to count this kind of value");
    static qint64 count(const T &) { return 0; }
};

template<class T>
qint64 heldBytes(const T &v)
{
    return HeldBytes<T>::count(v);
}

template<>
struct HeldBytes<QString> {
    static qint64 count(const QString &v) { return qint64(v.size()) * qint64(sizeof(QChar)); }
};

template<>
struct HeldBytes<QByteArray> {
    static qint64 count(const QByteArray &v) { return v.size(); }
};

template<class T>
struct HeldBytes<std::optional<T>> {
    static qint64 count(const std::optional<T> &v) { return v ? heldBytes(*v) : 0; }
};

template<class T>
struct HeldBytes<QList<T>> {
    static qint64 count(const QList<T> &v)
    {
        qint64 total = qint64(v.size()) * qint64(sizeof(T));
        for (const T &e : v)
            total += heldBytes(e);
        return total;
    }
};

template<class K, class V>
struct HeldBytes<QMap<K, V>> {
    static qint64 count(const QMap<K, V> &v)
    {
        // A tree node holds its key, its value and three pointers.
        qint64 total = qint64(v.size()) * qint64(sizeof(K) + sizeof(V) + 3 * sizeof(void *));
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            total += heldBytes(it.key()) + heldBytes(it.value());
        return total;
    }
};

template<class... Cases>
struct HeldBytes<std::variant<Cases...>> {
    static qint64 count(const std::variant<Cases...> &v)
    {
        return std::visit([](const auto &payload) { return heldBytes(payload); }, v);
    }
};

template<Record T>
struct HeldBytes<T> {
    static qint64 count(const T &v)
    {
        return std::apply([&](const auto &...f) { return (qint64(0) + ... + heldBytes(v.*(f.member))); },
                          T::kestFields());
    }
};

} // namespace kest::json
