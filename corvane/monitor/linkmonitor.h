#pragma once

#include <chrono>
#include <optional>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Checks a report's links on a schedule: a systemd user timer and the service it starts,
// which runs "corvane validate" on the report. Where the user has no systemd instance,
// the crontab line that does the same.
namespace linkmonitor {

enum class Frequency { Daily, Weekly };

// The schedule a report has now.
struct Schedule {
    Frequency frequency;
    QDateTime since; // when it was last started
};

// The name part of the report's units, the same for the same report file however its
// path is written: a short hash of its absolute, clean path.
QString UnitId(const QString& reportPath);
QString ServiceName(const QString& reportPath);
QString TimerName(const QString& reportPath);

// A word of a unit's ExecStart line, quoted so that systemd passes it on unchanged
// (spaces, quotes, backslashes, and the % it expands everywhere). systemd expands $ in
// the arguments only, never in the program's path.
enum class ExecWord { Program, Argument };
QString SystemdQuoted(const QString& word, ExecWord kind);
// One word quoted for /bin/sh.
QString ShellQuoted(const QString& word);

// The unit files' content.
QByteArray ServiceUnit(const QString& programPath, const QString& reportPath);
QByteArray TimerUnit(const QString& reportPath, Frequency frequency);

// The crontab line that checks the report at the same time of day every day, or every
// Sunday; the time is spread by the report's hash so that reports do not all start at once.
QString CrontabLine(const QString& programPath, const QString& reportPath, Frequency frequency);

// Where the user's own unit files go: $XDG_CONFIG_HOME/systemd/user, by default
// ~/.config/systemd/user.
QString UnitFolder();

// Installs and removes the units through systemctl --user, run without a shell.
class TimerInstaller {
public:
    // program is the corvane executable the service runs; systemctl is found on PATH
    // unless given.
    explicit TimerInstaller(QString program, QString systemctl = QStringLiteral("systemctl"),
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Whether the user has a systemd instance to hand the timer to.
    bool SystemdAvailable() const;

    // The schedule of the report, read from its timer file; nothing when not monitored.
    std::optional<Schedule> Current(const QString& reportPath) const;

    // Writes both units, reloads systemd and enables and starts the timer; the reason
    // (systemctl's own words where it failed) when it could not.
    std::optional<QString> Start(const QString& reportPath, Frequency frequency) const;
    // Stops and disables the timer, removes both units and reloads systemd.
    std::optional<QString> Stop(const QString& reportPath) const;

    QString CrontabLine(const QString& reportPath, Frequency frequency) const {
        return linkmonitor::CrontabLine(program_, reportPath, frequency);
    }

private:
    // Runs systemctl --user with the arguments; the failure, nothing on success.
    std::optional<QString> systemctl(const QStringList& arguments, QString* output = nullptr) const;

    QString program_;
    QString systemctl_;
    std::chrono::milliseconds timeout_;
};

} // namespace linkmonitor
