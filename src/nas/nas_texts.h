#pragma once

#include <QString>

// The monitor's user-facing texts, each looked up for translation with the Korean text as
// its key; with no translation loaded the Korean text is shown.
namespace kest::nastext {

QString unreadableAnswer();
QString sessionLost();
QString noPassword();
QString keychainUnanswered();
// The text of a refused login, by the NAS's error code (0 when it gave none).
QString loginRefused(int code);
QString unreachable(const QString &host);
QString sizeUnavailable();
QString sizeTooSlow();
QString storageNeedsAdmin();
// "NAS에 연결하지 못했어요 (domain code: description)" for a failure outside the NAS's own.
QString connectFailed(const QString &domain, int code, const QString &description);
// Fixed descriptions, never the network layer's own text (which holds the address).
QString transportDescription(int networkError);
QString unreadableDescription();
QString lossTitle();
QString returnTitle();

} // namespace kest::nastext
