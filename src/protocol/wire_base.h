#pragma once

#include "protocol/connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kest {

// The message-independent half of a link: one connection attempt, its line
// framing and version check on the connection's thread, and the hand-over of
// states and foreign versions to the main thread. BasicWire adds the messages.
//
// A Wire lives on the application's main thread. Its callbacks are set there
// before start() and run there, in the order in which their causes arose on the
// connection's thread. A delivery that arrives after the Wire is gone does
// nothing, and a receive that completes after it is gone reads no further.
class WireBase : public QObject {
public:
    static constexpr qsizetype maxReadBytes = 1024 * 1024;

    ~WireBase() override;

    Connection &conn() const { return *connection; }

    std::function<void(ConnectionState state, const QString &error)> onState;
    std::function<void(qint64 version)> onMismatch;
    // Set by the owner when the connection first becomes ready.
    bool wasReady = false;

    void start();
    void cancel();
    // Whether the connection is ready at this moment; kept by the connection's
    // thread, readable from any thread.
    bool isReadyNow() const;

protected:
    // Turns one line that carries the current protocol version into a message
    // and posts it. Runs on the connection's thread.
    using VersionOneLineHandler = std::function<void(QByteArrayView line)>;

    WireBase(std::shared_ptr<Connection> connection, QObject *parent);

    void setVersionOneLineHandler(VersionOneLineHandler handler);
    void sendMessageJson(const QByteArray &messageJson);
    static void postToMainThread(std::function<void()> delivery);

    // Calls a copy, so that a callback may release its own Wire.
    template <class Callback, class... Args>
    static void call(const Callback &callback, const Args &...args)
    {
        if (const Callback copy = callback)
            copy(args...);
    }

private:
    struct Reader;

    std::shared_ptr<Connection> connection;
    std::shared_ptr<Reader> reader;
    bool started = false;
};

} // namespace kest
