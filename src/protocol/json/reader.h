#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QStringList>

namespace kest::json {

inline constexpr char invalidKeyCount[] = "Invalid number of keys found, expected one.";

// Why a read failed and where. Never shown, logged or sent: a clip may hold secrets.
struct ReadError {
    QString description;
    QString path;
};

// Keeps the path of keys while a value is read, and the first failure.
class ReadContext {
public:
    void push(const QString &key) { m_path.append(key); }
    void pop() { m_path.removeLast(); }
    bool fail(const QString &description);
    const ReadError &error() const { return m_error; }

private:
    QStringList m_path;
    ReadError m_error;
};

class PathScope {
public:
    PathScope(ReadContext &ctx, const QString &key) : m_ctx(ctx) { m_ctx.push(key); }
    ~PathScope() { m_ctx.pop(); }
    PathScope(const PathScope &) = delete;
    PathScope &operator=(const PathScope &) = delete;

private:
    ReadContext &m_ctx;
};

bool readInt64(const QJsonValue &v, qint64 &out, ReadContext &ctx);
bool readInt32(const QJsonValue &v, qint32 &out, ReadContext &ctx);
bool readUInt32(const QJsonValue &v, quint32 &out, ReadContext &ctx);
bool readDouble(const QJsonValue &v, double &out, ReadContext &ctx);
bool readBool(const QJsonValue &v, bool &out, ReadContext &ctx);
bool readText(const QJsonValue &v, QString &out, ReadContext &ctx);
bool readBytes(const QJsonValue &v, QByteArray &out, ReadContext &ctx);

// Standard Base64 only: "+" and "/", "=" padding, no whitespace or line breaks, and the
// bits the padding leaves unused zero ("QQ==", never "QR==").
bool decodeStrictBase64(QStringView text, QByteArray &out);

// Parses JSON text whose top level is an object or array. Text that is not strictly JSON
// fails (isJsonText), whatever Qt's parser would make of it.
bool parse(const QByteArray &text, QJsonValue &out, ReadContext &ctx);

} // namespace kest::json
