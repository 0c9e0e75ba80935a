#include "corvane/campaign/campaignjournal.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A campaign of few rows still gathers this many records before it is written whole.
constexpr size_t kFewestRecordsBeforeFold = 256;

const QString kKinds[] = {u"Sent"_s,   u"Skipped"_s, u"Failed"_s,
                          u"Paused"_s, u"Resumed"_s, u"Cancelled"_s};

QByteArray Checksum(QByteArrayView payload) {
    return QByteArray::number(qChecksum(payload), 16).rightJustified(4, '0');
}

QByteArray Line(const QByteArray& payload) {
    return Checksum(payload) + ' ' + payload + '\n';
}

// The payload of a whole line (without its '\n'), or nothing when it is damaged.
std::optional<QByteArray> Payload(QByteArrayView line) {
    if (line.size() < 5 || line.at(4) != ' ')
        return std::nullopt;
    const QByteArrayView payload = line.sliced(5);
    if (line.first(4) != Checksum(payload))
        return std::nullopt;
    return payload.toByteArray();
}

QByteArray Encoded(const CampaignEvent& event) {
    QJsonObject record{{u"event"_s, kKinds[int(event.What)]}};
    if (event.Row >= 0)
        record[u"row"_s] = event.Row;
    if (!event.Reason.isEmpty())
        record[u"reason"_s] = event.Reason;
    if (event.What == CampaignEvent::Kind::Sent) {
        record[u"at"_s] = event.Mail.SentAt.toUTC().toString(Qt::ISODateWithMs);
        record[u"template"_s] = event.Mail.Template;
        record[u"id"_s] = event.Mail.MessageId;
        record[u"step"_s] = event.Mail.Step;
    }
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<CampaignEvent> Decoded(const QByteArray& payload) {
    const QJsonObject record = QJsonDocument::fromJson(payload).object();
    const auto kind = std::find(std::begin(kKinds), std::end(kKinds), record[u"event"_s]);
    if (kind == std::end(kKinds))
        return std::nullopt;
    CampaignEvent event{CampaignEvent::Kind(kind - std::begin(kKinds)), record[u"row"_s].toInt(-1),
                        record[u"reason"_s].toString()};
    if (event.What == CampaignEvent::Kind::Sent)
        event.Mail = {QDateTime::fromString(record[u"at"_s].toString(), Qt::ISODateWithMs),
                      record[u"template"_s].toString(), record[u"id"_s].toString(),
                      record[u"step"_s].toInt()};
    return event;
}

QString SystemError() {
    return qt_error_string(errno);
}

bool WriteAll(int fd, QByteArrayView data) {
    while (!data.isEmpty()) {
        const ssize_t written = ::write(fd, data.data(), size_t(data.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data = data.sliced(written);
    }
    return true;
}

// Writes all of data and puts it on the disk.
bool WriteSynced(int fd, QByteArrayView data) {
    return WriteAll(fd, data) && ::fdatasync(fd) == 0;
}

class Descriptor {
public:
    Descriptor(const QString& path, int flags)
        : fd_(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666)) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

QString CampaignJournalFor(const QString& campaignPath) {
    return campaignPath + u".journal"_s;
}

std::optional<QString> StartJournal(const QString& path, const QString& version) {
    // The new campaign file's name must be on the disk before the journal that the old
    // one needed is gone (where the file system syncs folders at all).
    const Descriptor folder(QFileInfo(path).path(), O_RDONLY | O_DIRECTORY);
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    const Descriptor journal(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (journal.Get() < 0 || !WriteSynced(journal.Get(), Line(version.toUtf8())))
        return u"%1: %2"_s.arg(path, SystemError());
    return std::nullopt;
}

std::vector<CampaignEvent> ReadJournal(const QString& path, const QString& version) {
    QFile file(path);
    if (version.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    std::vector<CampaignEvent> events;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', start)) {
        const std::optional<QByteArray> payload =
            Payload(QByteArrayView(text).sliced(start, end - start));
        if (!payload)
            break;
        if (start == 0) {
            if (*payload != version.toUtf8())
                return {};
        } else if (const std::optional<CampaignEvent> event = Decoded(*payload)) {
            events.push_back(*event);
        } else {
            break;
        }
        start = end + 1;
    }
    return events;
}

// Appends records to the journal; a thread of its own puts them on the disk, as many as
// were written meanwhile with each sync.
class CampaignStore::Appender {
public:
    explicit Appender(const QString& path) : file_(path, O_WRONLY | O_APPEND) {}
    // Puts on the disk what was written and waits for it.
    ~Appender() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        syncing_.join();
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    bool IsOpen() const { return file_.Get() >= 0; }
    // Whether a record could not be synced.
    bool Failed() const {
        const std::lock_guard lock(mutex_);
        return failed_;
    }
    bool Append(const CampaignEvent& event) {
        if (!WriteAll(file_.Get(), Line(Encoded(event))))
            return false;
        {
            const std::lock_guard lock(mutex_);
            ++written_;
        }
        changed_.notify_all();
        return true;
    }
    quint64 Written() const {
        const std::lock_guard lock(mutex_);
        return written_;
    }
    void WaitOnDisk(quint64 records) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return synced_ >= records || failed_; });
    }

private:
    void sync() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || written_ > synced_; });
            if (written_ == synced_)
                return;
            const quint64 target = written_;
            lock.unlock();
            const bool synced = ::fdatasync(file_.Get()) == 0;
            lock.lock();
            synced_ = target;
            failed_ = failed_ || !synced;
            changed_.notify_all();
        }
    }

    Descriptor file_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    quint64 written_ = 0;
    quint64 synced_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread syncing_{&Appender::sync, this}; // last: it uses the rest
};

CampaignStore::CampaignStore(QString path) : path_(std::move(path)) {}

CampaignStore::~CampaignStore() = default;

std::optional<QString> CampaignStore::Record(const Campaign& campaign, const CampaignEvent& event) {
    if (journal_ && !journal_->Failed() &&
        records_ < std::max(kFewestRecordsBeforeFold, campaign.Rows.size())) {
        if (journal_->Append(event)) {
            ++records_;
            return std::nullopt;
        }
        // A record that may be there in part: the whole file is written instead.
    }
    return writeWhole(campaign);
}

std::optional<QString> CampaignStore::Fold(const Campaign& campaign) {
    if (journal_ && records_ == 0)
        return std::nullopt;
    return writeWhole(campaign);
}

std::function<void()> CampaignStore::OnDisk(quint64 unsynced) const {
    if (!journal_)
        return {};
    const quint64 written = journal_->Written();
    return [journal = journal_, records = written - std::min(written, unsynced)] {
        journal->WaitOnDisk(records);
    };
}

std::optional<QString> CampaignStore::writeWhole(const Campaign& campaign) {
    journal_.reset();
    records_ = 0;
    if (std::optional<QString> failure = SaveCampaign(campaign, path_))
        return failure;
    auto journal = std::make_shared<Appender>(CampaignJournalFor(path_));
    if (journal->IsOpen())
        journal_ = std::move(journal);
    return std::nullopt;
}
