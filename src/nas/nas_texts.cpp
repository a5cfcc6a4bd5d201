/*
 * Supplies the Korean sentences the NAS monitor shows and turns a failure into one of them. Fixed
 * sentences, login codes and network codes each have a function here, and shownText picks among
 * them by the kind of failure. NASSource::fail puts its result into the record and into the notice
 * that the NAS is lost.
 */
#include "nas/nas_texts.h"

#include "nas/nas_failure.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace kest::nastext {
namespace {

QString tr(const char *korean)
{
    // The Korean sentence is both the lookup key and the fallback when no translation is found, so
    // rewording one also changes its key.
    return QCoreApplication::translate("NASSource", korean);
}

} // namespace

QString unreadableAnswer() { return tr("NAS 응답을 읽지 못했어요"); }
QString sessionLost() { return tr("NAS 로그인이 끊겼어요"); }
QString noPassword() { return tr("트레이 메뉴에서 NAS 비밀번호를 넣어 주세요"); }
QString keychainUnanswered() { return tr("키체인이 답하지 않아요 — 잠금이 풀리면 다음 새로 고침 때 다시 시도해요"); }

QString loginRefused(int code)
{
    switch (code) {
    case 400:
        return tr("NAS 아이디나 비밀번호가 틀려요 (설정에서 다시 저장하면 다시 시도)");
    case 403:
    case 406:
        return tr("2단계 인증 코드가 필요해요 — 설정 창에 휴대폰 인증 앱의 6자리 코드를 넣어 주세요");
    case 404:
        return tr("2단계 인증 코드가 틀렸어요 — 새 코드를 넣어 주세요");
    case 407:
        return tr("NAS가 이 컴퓨터를 차단했어요 — DSM 제어판 → 보안 → 보호 → 허용/차단 목록에서 이 컴퓨터 주소를 풀어 주세요");
    // Other codes keep their number in the text: 402 ends in "(402)".
    default:
        return tr("NAS 로그인 실패 (%1)").arg(code);
    }
}

QString unreachable(const QString &host) { return tr("NAS 주소에 닿지 않아요 (%1)").arg(host); }
QString sizeUnavailable() { return tr("폴더 크기를 잴 수 없어요"); }
QString sizeTooSlow() { return tr("폴더 크기 재기가 너무 오래 걸려요"); }
QString storageNeedsAdmin() { return tr("저장 공간은 관리자 계정이어야 보여요"); }

QString connectFailed(const QString &domain, int code, const QString &description)
{
    // One arg call fills the three places in a single pass, so a percent mark inside an argument
    // is not taken for a place. That form takes strings only, hence the converted number.
    return tr("NAS에 연결하지 못했어요 (%1 %2: %3)").arg(domain, QString::number(code), description);
}

QString transportDescription(int networkError)
{
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return tr("서버가 연결을 거부했어요");
    case QNetworkReply::RemoteHostClosedError:
        return tr("서버가 연결을 끊었어요");
    case QNetworkReply::HostNotFoundError:
        return tr("서버를 찾을 수 없어요");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // an idle time-out ends the request this way
        return tr("요청 시간이 초과됐어요");
    case QNetworkReply::SslHandshakeFailedError:
        return tr("보안 연결을 맺지 못했어요");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return tr("네트워크에 연결돼 있지 않아요");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return tr("주소가 올바르지 않아요");
    // The sentence is general, but connectFailed still shows the code beside it.
    default:
        return tr("네트워크 오류가 생겼어요");
    }
}

QString unreadableDescription() { return tr("응답이 JSON이 아니에요"); }
QString lossTitle() { return tr("NAS에 연결하지 못했어요"); }
QString returnTitle() { return tr("NAS에 다시 연결됐어요"); }

} // namespace kest::nastext

namespace kest {

// An Error brings its finished text, while Transport and Unreadable bring only a code. Transport
// with code 1, a refused connection, shows "QNetworkReply 1:" followed by the sentence for a
// refusal.
QString NASFailure::shownText() const
{
    switch (kind) {
    case Kind::Error:
        return text;
    case Kind::Transport:
        return nastext::connectFailed(QStringLiteral("QNetworkReply"), code, nastext::transportDescription(code));
    case Kind::Unreadable:
        return nastext::connectFailed(QStringLiteral("QJsonParseError"), code, nastext::unreadableDescription());
    case Kind::Keychain:
        return nastext::keychainUnanswered();
    // Neither has a text: refresh returns on both before it reaches fail.
    case Kind::Gone:
    case Kind::Stale:
        break;
    }
    return {};
}

} // namespace kest
