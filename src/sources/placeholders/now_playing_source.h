/*
 * Offers the now-playing interface without any activity: no method calls `send` or `active`, or
 * fills `current` or `music`, so both records stay absent unless the owner sets them.
 */
#pragma once

#include "protocol/model/message.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

namespace kest {

// Stand-in: nothing is ever playing and the music remote answers nothing.
class NowPlayingSource : public QObject {
    Q_OBJECT
public:
    explicit NowPlayingSource(QObject *parent = nullptr) : QObject(parent) {}

    // Starts as a callable that does nothing, because calling an empty std::function would throw.
    std::function<void(const Message &)> send = [](const Message &) {};
    std::function<bool()> active = [] { return false; };
    std::optional<NowPlaying> current;
    std::optional<NowPlaying> music;

    void refresh() {}
    void watchTick() {}
    void setWanted(const QSet<QString> &keys) { (void)keys; }
    void media(const QString &command) { (void)command; }
    void musicCommand(const MusicCommand &command) { (void)command; }
};

} // namespace kest
