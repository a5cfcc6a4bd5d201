/*
 * Gathers facts about the machine from small proc and sysfs files, from sysconf and from text the
 * caller has already read. The functions keep no state, and file paths are built on the given
 * roots. Text passed through trimmedOrNone is absent when blank, so a blank value can give way to
 * another source.
 */
#include "sources/status/host_facts.h"

#include "sources/status/small_file.h"

#include <QFileInfo>
#include <QList>

#include <cmath>
#include <unistd.h>

namespace kest {

namespace {

std::optional<QString> trimmedOrNone(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A value of a shell-style assignment file: quotes removed, backslash escapes resolved.
QString unquote(QStringView v)
{
    v = v.trimmed();
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A quote mark opens a string only outside another one, so the apostrophe in "it's"
        // survives within double quotes.
        if (quote.isNull() && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            quote = QChar();
        } else if (c == u'\\' && quote != u'\'' && i + 1 < v.size()) {
            // The escaped character is taken as it is, so \" inside double quotes does not close
            // them. Within single quotes, or as the last character, a backslash is kept as text.
            out.append(v[++i]);
        } else {
            out.append(c);
        }
    }
    // A quote left open is no error; the text up to the end is used.
    return out;
}

} // namespace

std::optional<QString> readChip(const SystemRoots &roots)
{
    const auto text = readSmallFile(roots.proc + QStringLiteral("/cpuinfo"), 4 << 20);
    if (!text)
        return std::nullopt;
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The name is trimmed because cpuinfo puts a tab before the colon. The first match ends
        // the search even when its value is blank.
        if (colon > 0 && line.left(colon).trimmed() == "model name")
            return trimmedOrNone(QString::fromUtf8(line.mid(colon + 1)));
    }
    return std::nullopt;
}

std::optional<QString> readModel(const SystemRoots &roots)
{
    if (auto dmi = readTrimmedText(roots.sys + QStringLiteral("/class/dmi/id/product_name")))
        return dmi;
    const auto tree = readSmallFile(roots.sys + QStringLiteral("/firmware/devicetree/base/model"), 4096);
    if (!tree)
        return std::nullopt;
    // Device-tree strings end with a NUL byte, which must not become part of the name.
    const qsizetype nul = tree->indexOf('\0');
    return trimmedOrNone(QString::fromUtf8(nul < 0 ? *tree : tree->left(nul)));
}

std::optional<QString> computerNameFrom(const std::optional<QByteArray> &machineInfo,
                                        const std::optional<QByteArray> &hostname)
{
    if (machineInfo) {
        for (const QString &line : QString::fromUtf8(*machineInfo).split(u'\n')) {
            if (line.startsWith(u"PRETTY_HOSTNAME=")) {
                // 16 is the length of "PRETTY_HOSTNAME=". A blank value does not end the search: a
                // later line can still supply the name, and after that the host name.
                if (auto pretty = trimmedOrNone(unquote(QStringView(line).mid(16))))
                    return pretty;
            }
        }
    }
    if (!hostname)
        return std::nullopt;
    return trimmedOrNone(QString::fromUtf8(*hostname));
}

std::optional<double> uptimeFrom(const std::optional<QByteArray> &procUptime)
{
    if (!procUptime)
        return std::nullopt;
    // Of a text such as "350.25 1200.50" only the part before the space is parsed.
    const qsizetype space = procUptime->indexOf(' ');
    bool ok = false;
    const double seconds = procUptime->left(space < 0 ? procUptime->size() : space).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

std::optional<double> readUptime(const SystemRoots &roots)
{
    return uptimeFrom(readSmallFile(roots.proc + QStringLiteral("/uptime"), 4096));
}

double physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 on failure; the caller then gets 0 as the size.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Converted before multiplying, since the product can exceed a 32-bit long.
    return double(pages) * double(pageSize);
}

QString interfaceDisplayName(const SystemRoots &roots, const QString &bsd)
{
    // The name becomes one component of a path. An empty name, a slash or a dot name would point
    // the lookups at some other folder, so such a name is returned without touching sysfs.
    if (bsd.isEmpty() || bsd.contains(u'/') || bsd == u"." || bsd == u"..")
        return bsd;
    const QString folder = roots.sys + QStringLiteral("/class/net/") + bsd;
    // Asked before the type, because Wi-Fi interfaces also report type 1 and have a device, and
    // would pass for Ethernet below.
    if (QFileInfo::exists(folder + QStringLiteral("/wireless")) || QFileInfo::exists(folder + QStringLiteral("/phy80211")))
        return QStringLiteral("Wi-Fi");
    // ARPHRD_ETHER with a hardware device behind it; virtual links have no "device".
    if (readInteger(folder + QStringLiteral("/type")) == 1 && QFileInfo::exists(folder + QStringLiteral("/device")))
        return QStringLiteral("Ethernet");
    return bsd;
}

} // namespace kest
