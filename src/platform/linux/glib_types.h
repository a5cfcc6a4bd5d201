#pragma once

namespace kest {

// Registers, on the calling thread, the GLib, GIO and libsecret types that the helper's
// threads go on to use (D-Bus connections and proxies, desktop entries and their icons, the
// Secret Service, settings, mount watching). Called once on the main thread before the first
// thread starts: GLib 2.74 can deadlock when one thread registers a type that implements an
// interface while another initialises a class that needs that type, so no type of theirs is
// registered for the first time by two threads at once.
void registerGLibTypesBeforeThreads();

} // namespace kest
