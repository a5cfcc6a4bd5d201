#pragma once

#include "protocol/json/for_each.h"

#include <concepts>
#include <tuple>

// A record declares its fields once, right after its members:
//
//   struct Volume {
//       QString name;
//       qint64 totalBytes = 0;
//       KEST_FIELDS(Volume, name, totalBytes)
//   };
//
// That one table drives writing (in this order), reading and equality. The JSON key is the
// member's name. A std::optional member is an optional field; every other member is required.
//
// Cases of an enum with payloads (a std::variant of case structs) declare their case name
// with their payload:
//   KEST_CASE(Hello, "hello", device)          labelled payload values
//   KEST_CASE_UNLABELED(Status, "status", value)  one value under "_0"
//   KEST_CASE_EMPTY(Ping, "ping")                 no payload

namespace kest::json {

template<class T, class M>
struct Field {
    const char *key;
    M T::*member;
};

template<class T, class M>
constexpr Field<T, M> field(const char *key, M T::*member)
{
    return {key, member};
}

template<class T>
bool equal(const T &a, const T &b);

} // namespace kest::json

#define KEST_FIELD_ENTRY(T, m) kest::json::field(#m, &T::m),

#define KEST_EQUALITY(T)                                                                          \
    template<class Other>                                                                         \
        requires std::same_as<Other, T>                                                           \
    friend bool operator==(const T &a, const Other &b) { return kest::json::equal(a, b); }

#define KEST_FIELDS(T, ...)                                                                       \
    static constexpr auto kestFields() { return std::tuple{KEST_FOR_EACH(KEST_FIELD_ENTRY, T, __VA_ARGS__)}; } \
    KEST_EQUALITY(T)

#define KEST_CASE(T, name, ...)                                                                   \
    static constexpr const char caseName[] = name;                                                \
    KEST_FIELDS(T, __VA_ARGS__)

#define KEST_CASE_UNLABELED(T, name, member)                                                      \
    static constexpr const char caseName[] = name;                                                \
    static constexpr auto kestFields() { return std::tuple{kest::json::field("_0", &T::member)}; } \
    KEST_EQUALITY(T)

#define KEST_CASE_EMPTY(T, name)                                                                  \
    static constexpr const char caseName[] = name;                                                \
    static constexpr auto kestFields() { return std::tuple<>{}; }                                 \
    KEST_EQUALITY(T)
