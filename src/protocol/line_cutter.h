#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace kest {

// Cuts a byte stream into LF-terminated lines. The search for the next LF
// resumes where the last one stopped, lines are handed out as views into the
// buffer, and the consumed prefix is dropped once per read, so every byte is
// searched and moved a bounded number of times however the stream is split.
// The buffer is one block that grows in place: a line at the bound is held
// once, never copied into a larger block beside itself.
//
// Per read:  append(bytes); while (auto line = nextLine()) ...; finishRead();
// A line view stays valid until the next append() or finishRead().
class LineCutter {
public:
    // Longest line (without its LF) and longest unfinished tail the link holds.
    static constexpr qsizetype maxBufferedBytes = qsizetype(64) * 1024 * 1024;
    // Room kept between reads: two of the link's largest reads. More is given back once a
    // long line is cut.
    static constexpr qsizetype keptCapacityBytes = qsizetype(2) * 1024 * 1024;

    void append(QByteArrayView bytes);
    // The next complete, non-empty line; a CR before the LF stays in it.
    std::optional<QByteArrayView> nextLine();
    // Drops the lines already handed out. False once a line or the unfinished
    // tail has grown past maxBufferedBytes; the cutter then stays refused.
    bool finishRead();

    bool overflowed() const { return overflow; }
    qsizetype pendingBytes() const { return buffer.size() - readOffset; }
    qsizetype allocatedBytes() const { return buffer.capacity(); }

private:
    QByteArray buffer;
    qsizetype readOffset = 0;
    qsizetype scanned = 0;
    bool overflow = false;
};

} // namespace kest
