#pragma once

#include "corvane/app/imapsettings.h"
#include "corvane/campaign/mailboxfindings.h"
#include "corvane/platform/imapclient.h"

// The mailbox of the settings (imapsettings.h) as the IMAP client reaches it: the
// self-signed certificate accepted for the mail server counts when it is the same host,
// and the mail time-out of the settings file applies.
ImapServer MailboxServer(const ImapSettings& settings);

struct MailboxScan {
    QString error = {}; // empty: the inbox was read
    MailboxPosition position = {};
    std::vector<MailboxFinding> findings = {};
};

// Reads the inbox's messages newer than `since` and tells which answer our mails, and how
// (ClassifyMessage). The position returned is where the next scan starts; on an error it
// is `since`. Blocks, so callers run it beside the window (RunWhileWaiting).
MailboxScan ScanMailbox(const ImapServer& server, const MailboxPosition& since,
                        const SentMailIndex& ours, const QDateTime& now);
