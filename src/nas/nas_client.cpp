#include "nas/nas_source.h"

#include "nas/dsm_http.h"
#include "nas/task.h"

#include "nas/dsm_values.h"
#include "nas/keychain_wait.h"
#include "nas/nas_texts.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace kest {
namespace {

// Text that forms an address with a host, in the strict sense (an inner space does not).
std::optional<QUrl> strictUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QStringList NASSource::hostCandidates() const
{
    return dsm::hostCandidates(host_);
}

QString NASSource::baseURL() const
{
    if (activeHost_)
        return dsm::withScheme(*activeHost_);
    const QStringList candidates = hostCandidates();
    return dsm::withScheme(candidates.isEmpty() ? host_ : candidates.first());
}

Task<NASSource::Probe> NASSource::probe(QString address)
{
    const std::optional<QUrl> url = strictUrl(
        dsm::withScheme(address)
        + QStringLiteral("/webapi/query.cgi?api=SYNO.API.Info&version=1&method=query&query=SYNO.API.Auth"));
    if (!url)
        co_return Probe::Silent;
    // Any HTTP answer, an error page included, shows that the address answers: its status is
    // all that is waited for.
    const HttpAnswer answer = co_await http_->status(*url, setup_.timings.probeTimeout);
    if (answer.gone)
        co_return Probe::Gone;
    co_return answer.answered ? Probe::Answers : Probe::Silent;
}

Task<Outcome<QJsonObject>> NASSource::fetchJSON(QUrl url, std::optional<QByteArray> form,
                                                std::chrono::milliseconds idle)
{
    // The refresh probed this address first; only new settings can make it unusable here.
    if (!url.isValid() || url.host().isEmpty())
        co_return NASFailure::transport(QNetworkReply::ProtocolUnknownError);
    // Two statements, not one conditional: GCC 12 destroys a conditional's awaited temporary twice.
    Task<HttpAnswer> exchange = form ? http_->postForm(url, *form, idle) : http_->get(url, idle);
    const HttpAnswer answer = co_await exchange;
    if (answer.gone)
        co_return NASFailure::gone();
    if (answer.transportFailed())
        co_return NASFailure::transport(answer.error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError
                                                                               : answer.error);
    // The HTTP status is not looked at: an error page that is a JSON object is an answer.
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parsed);
    if (parsed.error != QJsonParseError::NoError)
        co_return NASFailure::unreadable(parsed.error);
    if (!document.isObject())
        co_return NASFailure::error(nastext::unreadableAnswer());
    co_return document.object();
}

Task<Outcome<QJsonObject>> NASSource::call(QString api, QString method, int version, QString extra)
{
    // One text, sent as built: the caller encodes `extra`, and the session id goes as stored.
    const QString address = baseURL() + QStringLiteral("/webapi/entry.cgi?api=") + api
                          + QStringLiteral("&version=") + QString::number(version) + QStringLiteral("&method=")
                          + method + extra + QStringLiteral("&_sid=") + sid_.value_or(QString());
    const Outcome<QJsonObject> answer
        = co_await fetchJSON(QUrl(address), std::nullopt, setup_.timings.callTimeout);
    if (!answer)
        co_return answer;
    if (const QJsonValue success = answer->value(QStringLiteral("success")); success.isBool() && success.toBool())
        co_return dsm::object(*answer, QStringLiteral("data")).value_or(QJsonObject());
    const int code = dsm::errorCode(*answer);
    if (std::find(sessionLostCodes.begin(), sessionLostCodes.end(), code) != sessionLostCodes.end())
        co_return NASFailure::error(nastext::sessionLost());
    // Any other refusal reads as an answer without the keys the caller looks for.
    co_return QJsonObject();
}

std::optional<double> NASSource::number(const QJsonValue &value)
{
    return dsm::number(value);
}

Task<Outcome<QString>> NASSource::login(quint64 generation)
{
    const QString account = user_;
    // After a read the keychain did not answer, the next ones do not ask for an unlock
    // again: the prompt would come back with every refresh.
    const UnlockPrompt prompt = keychainFailed_ ? UnlockPrompt::never : UnlockPrompt::allowed;
    // Named, not temporaries: GCC 12 destroys an awaited temporary of this kind twice.
    KeychainWait<KeychainRead> passwordRead{keychain_, this, [account, prompt](const Keychain &keychain) {
                                                return keychain.read(SecretKind::nasPassword, account, prompt);
                                            }};
    const std::optional<KeychainRead> password = co_await passwordRead;
    if (!password)
        co_return NASFailure::gone();
    if (isStale(generation))
        co_return NASFailure::stale();
    keychainFailed_ = password->failed;
    // A keychain that did not answer may still hold the password: not "no password", which
    // would stop the refreshes until the user saves one.
    if (password->failed)
        co_return NASFailure::keychain();
    if (!password->text)
        co_return NASFailure::error(nastext::noPassword());
    // A code serves one attempt, whatever its outcome.
    const std::optional<QString> code = pendingOTP_;
    setPendingOTP(std::nullopt);

    const QString tokenAccount = Keychain::tokenAccount(account);
    QList<QPair<QString, QString>> fields{
        {QStringLiteral("api"), QStringLiteral("SYNO.API.Auth")},
        {QStringLiteral("version"), QStringLiteral("6")},
        {QStringLiteral("method"), QStringLiteral("login")},
        {QStringLiteral("account"), account},
        {QStringLiteral("passwd"), *password->text},
        {QStringLiteral("session"), QStringLiteral("Ravillo")},
        {QStringLiteral("format"), QStringLiteral("sid")},
        {QStringLiteral("device_name"), QStringLiteral("Ravillo-Mac")},
    };
    if (code) {
        fields.append({QStringLiteral("otp_code"), *code});
        fields.append({QStringLiteral("enable_device_token"), QStringLiteral("yes")});
    } else {
        KeychainWait<KeychainRead> tokenRead{keychain_, this, [tokenAccount, prompt](const Keychain &keychain) {
                                                 return keychain.read(SecretKind::nasToken, tokenAccount, prompt);
                                             }};
        const std::optional<KeychainRead> token = co_await tokenRead;
        if (!token)
            co_return NASFailure::gone();
        if (isStale(generation))
            co_return NASFailure::stale();
        keychainFailed_ = token->failed;
        // Without the token the NAS would ask for a two-step code; a token the keychain did
        // not give is not a missing one.
        if (token->failed)
            co_return NASFailure::keychain();
        if (token->text)
            fields.append({QStringLiteral("device_id"), *token->text});
    }

    const QUrl address(baseURL() + QStringLiteral("/webapi/entry.cgi"));
    const Outcome<QJsonObject> answer
        = co_await fetchJSON(address, dsm::formBody(fields), setup_.timings.loginTimeout);
    if (answer.isGone())
        co_return answer.failure;
    // Settings saved meanwhile: the outcome, a refusal, the token and the two-step state
    // included, belongs to settings that no longer hold.
    if (isStale(generation))
        co_return NASFailure::stale();
    if (!answer)
        co_return answer.failure;

    const std::optional<QJsonObject> data = dsm::object(*answer, QStringLiteral("data"));
    if (const std::optional<QString> sid = data ? dsm::string(*data, QStringLiteral("sid")) : std::nullopt) {
        if (const std::optional<QString> did = dsm::string(*data, QStringLiteral("did")); did && !did->isEmpty())
            keychain_.post([tokenAccount, token = *did](const Keychain &keychain) {
                keychain.save(SecretKind::nasToken, tokenAccount, token);
            });
        setNeedsOTP(false);
        co_return *sid;
    }

    const int refusal = dsm::errorCode(*answer);
    if (refusal == 403 || refusal == 406)
        setNeedsOTP(true);
    // The NAS no longer trusts the remembered device; 406 keeps the token.
    if (refusal == 403)
        keychain_.post([tokenAccount](const Keychain &keychain) { keychain.remove(SecretKind::nasToken, tokenAccount); });
    co_return NASFailure::error(nastext::loginRefused(refusal));
}

} // namespace kest
