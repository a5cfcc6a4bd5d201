/*
 * Keeps the choice as one atomic integer, with `none` standing for no browser; get() and set()
 * both pass through loadOnce() first.
 */
#include "sources/bookmarks/bookmark_browser.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"

namespace kest {

BookmarkBrowser::BookmarkBrowser(const Preferences &preferences)
    : preferences_(preferences)
{
}

std::optional<Browser> BookmarkBrowser::fromPreference(const std::optional<QString> &text)
{
    return text ? Browser::fromRawValue(*text) : std::nullopt;
}

void BookmarkBrowser::loadOnce() const
{
    // Threads that arrive during the first load wait here until the value is stored.
    std::call_once(loaded_, [this] {
        const auto browser = fromPreference(preferences_.text(QString::fromLatin1(prefkey::bookmarkBrowser)));
        value_.store(browser ? int(browser->value()) : none);
    });
}

std::optional<Browser> BookmarkBrowser::get() const
{
    loadOnce();
    const int v = value_.load();
    if (v == none)
        return std::nullopt;
    return Browser(Browser::Value(v));
}

void BookmarkBrowser::set(std::optional<Browser> browser)
{
    // Without this, a later first get() would load the preference over the new choice.
    loadOnce();
    value_.store(browser ? int(browser->value()) : none);
}

} // namespace kest
