#pragma once

#include "corvane/campaign/campaign.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>
#include <vector>

// The journal of a campaign file: the changes since the file was last written whole, each
// put on the disk as it happens at a small part of the cost of writing the whole file.
// Its first line names the version of the campaign file it follows, so that a journal
// left beside a newer file is never replayed twice; then one record a line:
// "<CRC-16 in hex> <JSON>".

// "<campaign file>.journal"
QString CampaignJournalFor(const QString& campaignPath);

// Starts the journal anew, empty, following the campaign file of this version, once that
// file is safely on the disk. The reason when it could not.
std::optional<QString> StartJournal(const QString& path, const QString& version);

// The journal's events when it follows this version (none when it follows another or
// there is none), up to the first record that is not whole: one cut short by a power cut
// ends the journal, it is no error.
std::vector<CampaignEvent> ReadJournal(const QString& path, const QString& version);

// Keeps a running campaign on the disk: each change is appended to the journal at once (a
// crash of the program keeps it) and synced to the disk on a thread of the store's own (so
// a power cut keeps it), while the next message is under way; OnDisk holds a message back
// until the changes before it are synced. The file is written whole (and the journal emptied) when
// the journal was not started by this store, has grown to the campaign's size, or could not be
// written or synced, and on Fold.
class CampaignStore {
public:
    explicit CampaignStore(QString path);
    ~CampaignStore();
    CampaignStore(const CampaignStore&) = delete;
    CampaignStore& operator=(const CampaignStore&) = delete;

    const QString& Path() const { return path_; }
    // Keeps the event that made the campaign what it is now. The reason when it could not.
    std::optional<QString> Record(const Campaign& campaign, const CampaignEvent& event);
    // Writes the campaign whole unless its file and empty journal already hold it.
    std::optional<QString> Fold(const Campaign& campaign);
    // For any thread: waits until every change kept so far but the latest `unsynced` is
    // on the disk. Empty when nothing is to wait for.
    std::function<void()> OnDisk(quint64 unsynced = 0) const;

private:
    class Appender;
    std::optional<QString> writeWhole(const Campaign& campaign);

    QString path_;
    std::shared_ptr<Appender> journal_; // null until this store started the journal
    size_t records_ = 0;                // in the journal
};
