#pragma once

#include <QLibrary>
#include <QString>

// What asking the page-rank library for a query address gave: the address, or why the
// routine could not be called at all.
struct RankQueryAddress {
    QString address; // the query address; empty when the routine could not be called
    QString error;   // why the routine could not be called; empty when it was

    bool Succeeded() const { return error.isEmpty(); }
};

// The page-rank library "libhelvick.so" in a given folder and its routine GetGoogleRank.
// A missing library or routine is not fatal: every query then reports why.
class GoogleRankLibrary {
public:
    static constexpr int kBufferSize = 1024;

    explicit GoogleRankLibrary(const QString& folder);
    GoogleRankLibrary(const GoogleRankLibrary&) = delete;
    GoogleRankLibrary& operator=(const GoogleRankLibrary&) = delete;

    const QString& LibraryPath() const { return path_; }
    RankQueryAddress QueryAddress(const QString& address) const;

private:
    using Routine = void (*)(const char* address, char* buffer);

    QString CannotLoad(const QString& reason) const;

    QString path_;
    QLibrary library_;
    Routine routine_ = nullptr;
    QString loadError_;
};
