#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace kest {

// The monitor's own error: `text` is the Korean message shown to the user.
struct NASError {
    QString text;
};

// Why a request of the monitor gave no answer. Transport and Unreadable carry the code of
// the network layer or of the JSON reader; their text comes from a fixed table (never from
// the network layer, whose texts carry the whole address, session id included). Gone: the
// monitor was destroyed while the request waited; nothing may touch it any more. Stale: the
// settings changed (a save or a two-step code) while a refresh or a load poll waited, or a
// save named another NAS while a folder-size measurement waited; its outcome belongs to
// settings that no longer hold, and nothing of it may be applied. Keychain: the keychain
// did not answer (a keyring locked or not yet started); like a transport failure it passes,
// and the next refresh reads it again.
struct NASFailure {
    enum class Kind { Error, Transport, Unreadable, Gone, Stale, Keychain };
    Kind kind = Kind::Gone;
    QString text; // Error only
    int code = 0; // Transport: QNetworkReply::NetworkError; Unreadable: QJsonParseError::ParseError

    static NASFailure error(QString text) { return {Kind::Error, std::move(text), 0}; }
    static NASFailure transport(int code) { return {Kind::Transport, {}, code}; }
    static NASFailure unreadable(int code) { return {Kind::Unreadable, {}, code}; }
    static NASFailure gone() { return {}; }
    static NASFailure stale() { return {Kind::Stale, {}, 0}; }
    static NASFailure keychain() { return {Kind::Keychain, {}, 0}; }

    // Gone or stale: the outcome is nobody's any more.
    bool isGone() const { return kind == Kind::Gone || kind == Kind::Stale; }
    // The text a failed refresh shows.
    QString shownText() const;
};

// A value, or why there is none.
template<class T>
struct Outcome {
    Outcome(T v) : value(std::move(v)) {}
    Outcome(NASFailure f) : failure(std::move(f)) {}

    std::optional<T> value;
    NASFailure failure;

    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    const T *operator->() const { return &*value; }
    bool isGone() const { return !value && failure.isGone(); }
};

} // namespace kest
