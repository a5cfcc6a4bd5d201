/*
 * Routes one message from a link to the code that serves its type. dispatch wraps the server, link
 * and message in a short-lived visitor, and std::visit picks the overload for the type held.
 * Requests that are answered directly also receive the link.
 */
#include "server/server.h"

#include "protocol/wire.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"

namespace kest {

namespace {

// Each case of a served message; hello and every case that only the helper sends are
// accepted and do nothing.
struct Cases {
    // These references are good only during the visit, so work that finishes later must keep its
    // own copies or guarded pointers.
    Server &server;
    Wire &link;
    const Message &message;

    void operator()(const msg::OpenApp &m) const { server.openApp(m.bundleID, link); }
    void operator()(const msg::Control &m) const { server.control(m.value); }
    void operator()(const msg::ImportBookmarks &m) const { server.importBookmarks(m.value); }
    void operator()(const msg::OpenURL &m) const { server.openURL(m.value); }
    void operator()(const msg::OpenPath &m) const { server.openPath(m.value); }
    void operator()(const msg::RevealPath &m) const { server.revealPath(m.value); }
    void operator()(const msg::ListFolder &m) const { server.listFolder(m.value, link); }
    void operator()(const msg::Thumbnails &m) const { server.thumbnails(m.value, link); }
    void operator()(const msg::Preview &m) const { server.preview(m.value, link); }
    void operator()(const msg::ReadRange &m) const { server.readRange(m.path, m.offset, m.length, link); }
    void operator()(const msg::FetchChunk &m) const { server.fetchChunk(m.id, m.offset, m.length, link); }
    // Passes on the whole message, not a field of it, because handle() sorts out the type itself.
    void operator()(const msg::Quit &) const { server.extrasSource().handle(message); }
    void operator()(const msg::SetClipboard &) const { server.extrasSource().handle(message); }
    void operator()(const msg::Media &m) const { server.nowPlaying().media(m.value); }
    void operator()(const msg::Music &m) const { server.nowPlaying().musicCommand(m.value); }
    // Turning the list into a set drops repeats: "a", "a", "b" leaves two entries.
    void operator()(const msg::Want &m) const { server.setWanted(QSet<QString>(m.value.cbegin(), m.value.cend())); }
    void operator()(const msg::Ping &) const { link.send(msg::Pong{}); }
    // Overload resolution prefers the exact matches above to this template. A new message type
    // therefore compiles without a case of its own and is silently ignored until it gets one.
    template<class Other>
    void operator()(const Other &) const
    {
    }
};

} // namespace

void Server::dispatch(Wire &link, const Message &message)
{
    std::visit(Cases{*this, link, message}, message);
}

} // namespace kest
