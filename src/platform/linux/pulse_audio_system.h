#pragma once

#include "platform/audio_system.h"

#include <QString>

#include <chrono>
#include <functional>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace kest {

// The sound system through the PulseAudio client library (PipeWire's pulse server speaks
// the same protocol). Devices are sinks, the default output is the default sink, and a sink
// without the hardware flag (null, combine, remap sinks) counts as virtual.
//
// The connection is made on first use and kept; every request runs the client's own event
// loop on the calling thread until the answer arrives or the time-out passes. A server that
// times out or refuses is left alone for 10 s, then 20, 40 and at most 60 s while it keeps
// failing, so a hung or missing server cannot stall or weigh on every snapshot.
class PulseAudioSystem final : public AudioSystem {
public:
    // `server` as libpulse spells it ("unix:/run/user/1000/pulse/native"); empty means the
    // user's default server. The client never starts a server of its own.
    // `quietClock` times the pause after a failure (tests move it); the waits for answers
    // always follow the real clock.
    using QuietClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit PulseAudioSystem(QString server = {},
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(500),
                              QuietClock quietClock = &std::chrono::steady_clock::now);
    ~PulseAudioSystem() override;
    PulseAudioSystem(const PulseAudioSystem &) = delete;
    PulseAudioSystem &operator=(const PulseAudioSystem &) = delete;

    std::optional<QList<AudioDevice>> devices() override;
    std::optional<quint32> defaultOutput() override;
    bool setDefaultOutput(quint32 device) override;
    std::optional<float> volume(quint32 device) override;
    bool setVolume(quint32 device, double fraction) override;
    std::optional<bool> muted(quint32 device) override;
    bool setMuted(quint32 device, bool muted) override;

    struct Sink;

private:
    bool connect();
    void disconnect();
    // Starts the pause after a failure, and lengthens the next one.
    void quietAfterFailure();
    // Runs the event loop until `done` holds; false on time-out or a broken connection.
    bool runUntil(const std::function<bool()> &done);
    // Waits for the operation (cancelling it on failure, so its callback never runs late).
    bool finish(pa_operation *operation, const bool &done);
    std::optional<Sink> sinkByIndex(quint32 index);

    QString m_server;
    std::chrono::milliseconds m_timeout;
    std::chrono::steady_clock::time_point m_deadline;
    QuietClock m_quietClock;
    std::chrono::steady_clock::time_point m_quietUntil;
    std::chrono::steady_clock::duration m_quiet = std::chrono::seconds(10); // the next pause
    bool m_timedOut = false; // the last runUntil gave up at the deadline
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace kest
