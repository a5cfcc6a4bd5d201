#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kest {

class ApplicationLauncher;

// A browser whose bookmarks bar can be served. Its identity is its raw value, which is
// also the name the tablets see and send.
class Browser {
public:
    enum Value : quint8 { safari, chrome };

    constexpr Browser(Value value) : value_(value) {}

    // Every browser, in case order: safari, then chrome.
    static QList<Browser> allCases() { return {safari, chrome}; }
    // Only an exact, case-sensitive raw value makes a browser.
    static std::optional<Browser> fromRawValue(QStringView raw);

    Value value() const { return value_; }
    QString rawValue() const;
    QString bundleIdentifier() const;

    bool isInstalled(const ApplicationLauncher &apps) const;
    // The installed browsers in case order, asked afresh at every call.
    static QList<Browser> installed(const ApplicationLauncher &apps);

    friend bool operator==(Browser a, Browser b) { return a.value_ == b.value_; }

private:
    Value value_;
};


} // namespace kest
