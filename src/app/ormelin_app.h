#pragma once

namespace kest {

class Server;

// The application structure: made once, right after the QApplication and before the event
// loop runs, it gives the process its identity and takes the one server, so the whole
// server start-up has run before the first event is handled.
class OrmelinApp {
public:
    // The identifier the helper is known by; other copies are found by it.
    static constexpr char bundleIdentifier[] = "com.tarnex.morvanel.helper";
    static constexpr char name[] = "Kestovar Helper";

    OrmelinApp();
    // Ends the server before the application object goes: made after it, destroyed first.
    ~OrmelinApp();
    OrmelinApp(const OrmelinApp &) = delete;
    OrmelinApp &operator=(const OrmelinApp &) = delete;

    Server &server() const { return server_; }

private:
    Server &server_;
};

} // namespace kest
