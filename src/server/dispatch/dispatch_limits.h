#pragma once

#include <QtGlobal>

#include <chrono>

namespace kest::dispatch {

// A preview file of more bytes than this is withheld and fetched in chunks.
constexpr qint64 inlineFileLimit = 1'000'000;
// A transfer registered this long ago or longer is dropped at the next registration.
constexpr double transferLifetimeSeconds = 180;
// The largest chunk payload; the smallest asked is one byte.
constexpr qint64 chunkLimit = 1'048'576;
// Only the first this many paths of one thumbnail request are looked at.
constexpr int thumbnailBatch = 60;
// Thumbnail renders running at once; the others wait their turn on the thumbnail pool.
constexpr int thumbnailThreads = 4;
// The second read of the control snapshot after a command, for effects that show late.
constexpr std::chrono::milliseconds controlFollowUp{1500};

} // namespace kest::dispatch
