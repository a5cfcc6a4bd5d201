#pragma once

#include "protocol/json/codec.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <optional>

// Whether a whole-value write to an observable field stores what is already there.
// Model values compare by the wire model's equality (NaN equals nothing, texts by
// canonical equivalence); everything else by its own ==.

namespace kest {

template<class T>
bool sameValue(const T &a, const T &b);
template<class T>
bool sameValue(const std::optional<T> &a, const std::optional<T> &b);
template<class K, class V>
bool sameValue(const QMap<K, V> &a, const QMap<K, V> &b);
template<class T>
bool sameValue(const QList<T> &a, const QList<T> &b);

namespace detail {
template<class T>
concept WireComparable = requires(const T &a) { json::Codec<T>::equal(a, a); };
}

template<class T>
bool sameValue(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameValue(*a, *b);
}

template<class K, class V>
bool sameValue(const QMap<K, V> &a, const QMap<K, V> &b)
{
    if (a.size() != b.size())
        return false;
    for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib)
        if (!(ia.key() == ib.key()) || !sameValue(ia.value(), ib.value()))
            return false;
    return true;
}

template<class T>
bool sameValue(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameValue(a.at(i), b.at(i)))
            return false;
    return true;
}

template<class T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (detail::WireComparable<T>)
        return json::Codec<T>::equal(a, b);
    else
        return a == b;
}

} // namespace kest
