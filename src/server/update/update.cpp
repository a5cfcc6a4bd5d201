/*
 * Works out where the version file lies, judges a fetched body against the running version and
 * posts the notice. No state is kept here: the version already announced lives in the preferences,
 * which announce() reads before asking for permission and notify() writes after delivery. An empty
 * host gives an empty page address, and that in turn an empty file address.
 */
#include "server/update/update.h"

#include "build_settings.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace kest::Update {

QUrl supportPage()
{
    const QString host = QString::fromUtf8(build::supportHost);
    if (host.isEmpty())
        return {};
    // In strict mode a host that makes the address malformed gives an invalid URL, not a repaired
    // one.
    return QUrl(QStringLiteral("https://%1/kestovar-support/").arg(host), QUrl::StrictMode);
}

QUrl versionFile(const QUrl &supportPage)
{
    if (supportPage.isEmpty())
        return {};
    // Resolving replaces whatever follows the last slash, so the page address must keep its
    // closing slash for the file to land inside that folder.
    return supportPage.resolved(QUrl(QStringLiteral("version.json")));
}

QString currentVersion()
{
    const QString version = QString::fromUtf8(build::version);
    return version.isEmpty() ? QStringLiteral("0") : version;
}

// Walks both texts in step. For "1.10" and "1.9" the "1" and the "." match, then 10 against 9
// gives 1, where a plain text comparison would put "1.10" first.
int compareVersions(QStringView a, QStringView b)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Compare by value without converting, so that any length of digits works.
            QStringView x = a.sliced(i, ei - i), y = b.sliced(j, ej - j);
            // One digit always stays, so "00" equals "0", and "1.02" equals "1.2".
            while (x.size() > 1 && x.front() == u'0')
                x = x.sliced(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.sliced(1);
            // Without leading zeros the longer run is the larger number; only runs of equal length
            // need comparing digit by digit.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything matched up to the end of one text, so the one with something left orders after:
    // "1.2" comes before "1.2.0".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

std::optional<QString> newerVersion(const QByteArray &body, const QString &current)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue mac = document.object().value(QStringLiteral("mac"));
    if (!mac.isString())
        return std::nullopt;
    const QString version = mac.toString();
    if (version.isEmpty() || version.size() > 12)
        return std::nullopt;
    const bool plain = std::all_of(version.begin(), version.end(),
                                   [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
    if (!plain || compareVersions(version, current) <= 0)
        return std::nullopt;
    return version;
}

Notice notice(const QString &version)
{
    return Notice{QStringLiteral("update"),
                  QCoreApplication::translate("Update", "Kestovar Helper 새 버전 %1").arg(version),
                  QCoreApplication::translate("Update", "트레이의 Kestovar 아이콘 → 새 버전 받기를 눌러 주세요."),
                  false};
}

void announce(const QString &version, Notifier &notifier, Preferences &preferences)
{
    // The loop reports the same version at every check, so this keeps the notice from repeating.
    if (preferences.text(QLatin1String(prefkey::updateNotified)) == version)
        return;
    notifier.requestAuthorization([version, &notifier, &preferences](bool granted) {
        notify(granted, version, notifier, preferences);
    });
}

void notify(bool granted, const QString &version, Notifier &notifier, Preferences &preferences)
{
    if (!granted)
        return;
    notifier.post(notice(version), [version, &preferences](bool delivered) {
        if (delivered)
            preferences.setValue(QLatin1String(prefkey::updateNotified), version);
    });
}

} // namespace kest::Update
