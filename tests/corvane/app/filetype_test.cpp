#include "corvane/app/filetype.h"
#include "corvane/app/modmain.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Command = std::pair<QString, QStringList>;

// Records the desktop database tools instead of running them.
class RecordedCommands {
public:
    RecordedCommands()
        : previous_(filetype::SetCommandRunner(
              [this](const QString& program, const QStringList& arguments) {
                  commands.emplace_back(program, arguments);
              })) {}
    ~RecordedCommands() { filetype::SetCommandRunner(previous_); }
    RecordedCommands(const RecordedCommands&) = delete;
    RecordedCommands& operator=(const RecordedCommands&) = delete;

    std::vector<Command> commands;

private:
    filetype::CommandRunner previous_;
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString DataHome() {
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
}

// Runs a tool that must exist; its exit code and what it printed.
std::pair<int, QString> RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(program), arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

constexpr char kIcon[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 48 48\"/>";

} // namespace

TEST(DesktopEntryTest, QuotesAndEscapesTheExecutablePath) {
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {u"/usr/bin/corvane"_s, u"/usr/bin/corvane"_s},
        {u"/opt/My Apps/corvane"_s, u"\"/opt/My Apps/corvane\""_s},
        {u"/opt/a$b/corvane"_s, u"\"/opt/a\\\\$b/corvane\""_s},
        {u"/opt/a\"b/corvane"_s, u"\"/opt/a\\\\\"b/corvane\""_s},
        {u"/opt/a\\b/corvane"_s, u"\"/opt/a\\\\\\\\b/corvane\""_s},
        {u"/opt/100%/corvane"_s, u"/opt/100%%/corvane"_s},
        {u"/opt/caf\u00e9/corvane"_s, u"/opt/caf\u00e9/corvane"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filetype::DesktopExecArgument(c.path), c.exec) << c.path.toStdString();
        EXPECT_TRUE(filetype::DesktopEntry(c.path).contains(u"\nExec="_s + c.exec + u" %f\n"_s))
            << c.path.toStdString();
    }
}

TEST(DesktopEntryTest, PassesDesktopFileValidate) {
    if (QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir dir;
    for (const QString& executable :
         {u"/usr/bin/corvane"_s, u"/opt/My Apps/$HOME \"quoted\" \\ 100%/corvane"_s}) {
        const QString entry = dir.filePath(u"corvane.desktop"_s);
        Write(entry, filetype::DesktopEntry(executable).toUtf8());
        const auto [exitCode, output] = RunTool(u"desktop-file-validate"_s, {entry});
        EXPECT_EQ(exitCode, 0) << output.toStdString();
        EXPECT_FALSE(output.contains(u"error"_s, Qt::CaseInsensitive)) << output.toStdString();
    }
}

TEST(MimePackageTest, DeclaresTheReportType) {
    const QString xml = filetype::MimePackageXml();
    for (const QString& part : {
             u"<mime-type type=\"application/x-corvane-report\">"_s,
             u"<comment>Corvane Report File</comment>"_s,
             u"<glob pattern=\"*.hvk\"/>"_s,
             u"<sub-class-of type=\"application/xml\"/>"_s,
             u"<icon name=\"application-x-corvane-report\"/>"_s,
         })
        EXPECT_TRUE(xml.contains(part)) << part.toStdString();
}

TEST(RegisterReportTypeTest, WritesTheFilesAndRefreshesTheDatabasesOnlyTheFirstTime) {
    QTemporaryDir dataHome;
    const QString icon = dataHome.filePath(u"source.svg"_s);
    Write(icon, kIcon);
    const QString packageFile = dataHome.filePath(u"mime/packages/corvane-report.xml"_s);
    const QString entryFile = dataHome.filePath(u"applications/corvane.desktop"_s);
    const QString iconFile =
        dataHome.filePath(u"icons/hicolor/scalable/mimetypes/application-x-corvane-report.svg"_s);

    RecordedCommands first;
    filetype::RegisterReportType(dataHome.path(), u"/usr/bin/corvane"_s, icon);
    EXPECT_EQ(Contents(packageFile), filetype::MimePackageXml().toUtf8());
    EXPECT_EQ(Contents(entryFile), filetype::DesktopEntry(u"/usr/bin/corvane"_s).toUtf8());
    EXPECT_EQ(Contents(iconFile), QByteArray(kIcon));
    const std::vector<Command> refreshes{
        {u"update-mime-database"_s, {dataHome.filePath(u"mime"_s)}},
        {u"update-desktop-database"_s, {dataHome.filePath(u"applications"_s)}}};
    EXPECT_EQ(first.commands, refreshes);

    // A later start from elsewhere rewrites what changed, without refreshing again.
    Write(packageFile, "stale");
    RecordedCommands second;
    filetype::RegisterReportType(dataHome.path(), u"/opt/corvane/corvane"_s, icon);
    EXPECT_EQ(Contents(packageFile), filetype::MimePackageXml().toUtf8());
    EXPECT_EQ(Contents(entryFile), filetype::DesktopEntry(u"/opt/corvane/corvane"_s).toUtf8());
    EXPECT_TRUE(second.commands.empty());
}

TEST(RegisterReportTypeTest, IgnoresAMissingIconAndAnUnwritableFolder) {
    QTemporaryDir dir;
    RecordedCommands commands;
    filetype::RegisterReportType(dir.path(), u"/usr/bin/corvane"_s, dir.filePath(u"none.svg"_s));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"applications/corvane.desktop"_s)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"icons"_s)));

    // A file where the data folder should be: nothing can be written, nothing fails.
    const QString blocked = dir.filePath(u"blocked"_s);
    Write(blocked, "file");
    filetype::RegisterReportType(blocked, u"/usr/bin/corvane"_s, dir.filePath(u"none.svg"_s));
    EXPECT_EQ(Contents(blocked), QByteArray("file"));
}

TEST(PrepareEnvironmentTest, RegistersTheReportTypeInTheMimeDatabase) {
    if (QStandardPaths::findExecutable(u"update-mime-database"_s).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QFile::remove(DataHome() + u"/mime/packages/corvane-report.xml"_s);
    QFile::remove(DataHome() + u"/mime/globs2"_s);

    PrepareEnvironment();
    EXPECT_TRUE(
        Contents(DataHome() + u"/mime/globs2"_s).contains(":application/x-corvane-report:*.hvk"));
    const QString entry =
        QString::fromUtf8(Contents(DataHome() + u"/applications/corvane.desktop"_s));
    EXPECT_TRUE(entry.contains(
        u"\nExec="_s + filetype::DesktopExecArgument(QCoreApplication::applicationFilePath())));

    RecordedCommands again;
    PrepareEnvironment();
    EXPECT_TRUE(again.commands.empty());
}
