#include "corvane/linkpages/ftplogin.h"

#include "corvane/app/serversettings.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/workerwait.h"

using namespace Qt::Literals::StringLiterals;

namespace ftplogin {
namespace {

QString ServerKey(const QString& server, const QString& port) {
    return server.trimmed().toLower() + u':' + port.trimmed();
}

bool AskToAllowPlain(QWidget* parent, const FtpError& refusal) {
    const messageboxes::Answer answer = messageboxes::Show(
        parent,
        {refusal.text +
             u"\r\n\r\nWithout encryption your password and your files cross the network as "
             u"plain text: anyone on the way (a shared wireless network, a provider, or an "
             u"attacker who blocks the encryption on purpose) can read the password and use "
             u"it to change your web site.\r\n\r\nSend the password without encryption to this "
             u"server from now on?"_s,
         u"Allow Plain FTP?"_s, messageboxes::Icon::Exclamation, messageboxes::Buttons::YesNo,
         messageboxes::Answer::No});
    return answer == messageboxes::Answer::Yes;
}

} // namespace

bool PlainAllowed(const QString& server, const QString& port) {
    return PlainFtpServers().contains(ServerKey(server, port));
}

void AllowPlain(const QString& server, const QString& port) {
    QStringList servers = PlainFtpServers();
    if (!servers.contains(ServerKey(server, port)))
        servers << ServerKey(server, port);
    SavePlainFtpServers(servers);
}

FtpClient::Failure Connect(QWidget* parent, FtpClient& client, FtpClient::Login login) {
    login.allowPlain = PlainAllowed(login.server, login.port);
    FtpClient::Failure failure = RunWhileWaiting([&] { return client.Connect(login); });
    if (!failure || failure->kind != FtpError::Kind::NoTls)
        return failure;
    if (!AskToAllowPlain(parent, *failure)) {
        failure->text += u" Ask your host for FTP with TLS (FTPS), or allow plain FTP for this "
                         u"server when asked."_s;
        return failure;
    }
    AllowPlain(login.server, login.port);
    login.allowPlain = true;
    return RunWhileWaiting([&] { return client.Connect(login); });
}

} // namespace ftplogin
