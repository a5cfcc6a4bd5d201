#include "protocol/model/outage_store.h"

namespace kest {

namespace {

QList<NetCheck::Outage> newest(QList<NetCheck::Outage> outages)
{
    if (outages.size() > NetCheck::maxOutages)
        outages.remove(0, outages.size() - NetCheck::maxOutages);
    return outages;
}

} // namespace

QByteArray encodeOutages(const QList<NetCheck::Outage> &outages)
{
    return json::encode(newest(outages)).value_or(QByteArray());
}

QList<NetCheck::Outage> decodeOutages(const QVariant &storedValue)
{
    // A text value is not ours, even when it would parse: QVariant would convert it silently.
    if (storedValue.typeId() != QMetaType::QByteArray)
        return {};
    return newest(json::decode<QList<NetCheck::Outage>>(storedValue.toByteArray()).value_or(QList<NetCheck::Outage>{}));
}

} // namespace kest
