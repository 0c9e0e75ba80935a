// The link page wizard on a results window: opening it, its settings, generating pages
// into a real folder, and the FTP commands against a real FTP server on loopback.
#include "corvane/app/modmain.h"
#include "corvane/linkpages/frmftpfolder.h"
#include "corvane/linkpages/frmlinkpage.h"
#include "corvane/linkpages/ftplogin.h"
#include "corvane/linkpages/linkpages.h"
#include "corvane/linkpages/outputfolder.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/results/frmmain.h"
#include "qtprinters.h"
#include "support/ftpserver.h"
#include "support/peakmemory.h"
#include "support/scriptedprompts.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;
using messageboxes::Message;

namespace {

// An unreadable or missing file gives an empty array, so a remote file that never arrived compares
// unequal to the non-empty contents expected.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so nested paths such as img/c.gif can be written directly. A
// failed write is recorded as a test failure and the test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

// A results window with rows site1 to siteN, all selected but those listed.
void FillRows(frmMain& results, int count, const std::vector<int>& unselected = {}) {
    LynxGrid& grid = *results.grdResults();
    for (int n = 1; n <= count; ++n) {
        const int row = grid.AddItem();
        grid.SetCellText(row, frmMain::ColURL, u"http://site%1.example/"_s.arg(n));
        grid.SetItemSelected(row, std::find(unselected.begin(), unselected.end(), n) ==
                                      unselected.end());
    }
}

// findChild searches all descendants by object name. A missing widget is recorded as a failure and
// gives nullptr: Click, Type and Text then do nothing, while callers that dereference the result
// directly still rely on the widget existing.
template <class T> T* Child(QWidget& window, const QString& name) {
    T* child = window.findChild<T*>(name);
    if (child == nullptr)
        ADD_FAILURE() << "no " << name.toStdString();
    return child;
}

void Click(QWidget& window, const QString& name) {
    if (auto* button = Child<QAbstractButton>(window, name))
        button->click();
}

void Type(QWidget& window, const QString& name, const QString& text) {
    if (auto* edit = Child<QLineEdit>(window, name))
        edit->setText(text);
}

QString Text(QWidget& window, const QString& name) {
    auto* edit = Child<QLineEdit>(window, name);
    return edit != nullptr ? edit->text() : QString();
}

// Answers every message box through a function and keeps what was shown, for prompts
// whose text ends with an outside description (a server's answer).
class RecordedPrompts {
public:
    // By default every box gets the answer its escape key would give for its buttons. Tests pass a
    // function instead when a box's answer matters.
    explicit RecordedPrompts(std::function<Answer(const Message&)> answer =
                                 [](const Message& m) {
                                     return messageboxes::EscapeAnswer(m.buttons);
                                 })
        : answer_(std::move(answer)) {
        // The presenter captures this, so the object must stay where it was built. The destructor
        // puts the previous presenter back, which is why nested RecordedPrompts and
        // ScriptedPrompts must end in reverse order.
        previous_ = messageboxes::SetPresenter([this](QWidget*, const Message& message) {
            shown.push_back(message);
            return answer_(message);
        });
    }
    ~RecordedPrompts() { messageboxes::SetPresenter(previous_); }
    std::vector<Message> shown;

private:
    std::function<Answer(const Message&)> answer_;
    messageboxes::Presenter previous_;
};

// Every caption the FTP frame shows, in order, as it paints.
class CaptionRecorder : public QObject {
public:
    // The filter watches the frame's paint events, so it records only captions that were actually
    // painted. A title that is set and replaced before any repaint never appears.
    explicit CaptionRecorder(QGroupBox* frame) : frame_(frame) { frame->installEventFilter(this); }
    QStringList captions;

protected:
    // A repeated paint of the same title is recorded once. The filter returns false so the frame
    // still paints normally.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            (captions.isEmpty() || captions.constLast() != frame_->title()))
            captions << frame_->title();
        return false;
    }

private:
    QGroupBox* frame_;
};

class LinkPageWizardTest : public ::testing::Test {
protected:
    // Any template left from an earlier test is removed before the default template is copied in,
    // because QFile::copy does not overwrite an existing file.
    void SetUp() override {
        ASSERT_TRUE(output_.isValid());
        templateFile_ = AppFolder() + u"LinkPageTemplate.htm"_s;
        MakeFolder(AppFolder());
        QFile::remove(templateFile_);
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEFAULT_TEMPLATE), templateFile_));
    }

    // The trailing slash matches the form the wizard puts back into its output folder box after
    // generating.
    QString folder() const { return output_.path() + u'/'; }

    QTemporaryDir output_;
    QString templateFile_;
    frmMain results_;
};

// With only one row selected, the command refuses with a message. Once a second row is selected,
// it opens the wizard titled with the count of links.
TEST_F(LinkPageWizardTest, TheCommandAsksForTwoSelectedRowsThenOpensTheWizardForThem) {
    AttachLinkPages(results_);
    FillRows(results_, 4, {2, 3, 4});
    {
        ScriptedPrompts prompts;
        prompts.Expect(
            {u"The link builder builds link pages for the selected items in the results list.  "
             u"Currently you only have 1 item(s) selected.  You can select multiple items using "
             u"CTRL/SHIFT+Click.  Please select more items and run the link builder again."_s,
             u"More Data Required"_s, Icon::Exclamation},
            Answer::Ok);
        // After AttachLinkPages, emitting the request runs the command. It is done inside the
        // block so that ScriptedPrompts is still in place to check the one expected box.
        emit results_.BuildLinkPagesRequested();
    }
    results_.grdResults()->SetItemSelected(2, true);
    results_.Changed = false;
    QString caption;
    // WhenModal acts once the wizard runs modally. It reads the title and cancels, which lets the
    // emit below return.
    WhenModal<frmLinkPage> closeIt([&](frmLinkPage& wizard) {
        caption = wizard.windowTitle();
        Click(wizard, u"cmdCancel"_s);
    });
    emit results_.BuildLinkPagesRequested();
    EXPECT_EQ(caption, u"Link Page Wizard - 2 Links to Generate"_s);
    EXPECT_TRUE(results_.Changed); // Close marks the report changed, altered or not
}

TEST_F(LinkPageWizardTest, LoadsTheReportsSettingsAndTheCloseButtonsStoreThem) {
    {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        EXPECT_EQ(Child<QComboBox>(wizard, u"cmbPerPage"_s)->currentText(), u"20 Links"_s);
        EXPECT_EQ(Child<QComboBox>(wizard, u"cmbPerPage"_s)->count(), 24);
        EXPECT_EQ(Child<QComboBox>(wizard, u"cmbExtension"_s)->currentText(), u".htm"_s);
        EXPECT_EQ(Text(wizard, u"txtTemplate"_s), templateFile_);
        EXPECT_EQ(Text(wizard, u"txtFTPPort"_s), u"21"_s);
        EXPECT_EQ(Text(wizard, u"txtOutputFolder"_s), QString());
    }
    results_.LinksPerPage = u"300 Links"_s;
    results_.OutputPrefix = u"partners"_s;
    results_.OutputExtension = u".shtml"_s;
    results_.LinkPageTemplate = u"/srv/t.htm"_s;
    results_.OutputFolder = u"/srv/out/"_s;
    results_.FTPServer = u"ftp.mine.example"_s;
    results_.FTPPort = u"2121"_s;
    results_.FTPUser = u"me"_s;
    results_.FTPPW = u"pw"_s;
    results_.FTPFolder = u"/www/"_s;
    // Copying results_ into a ReportProperties keeps only the settings, so the comparison after
    // each close ignores the grid and other window state.
    const ReportProperties stored = results_;
    // Cancel and the second Close button both write the boxes back to the report unchanged and
    // mark it changed.
    for (const QString& closeButton : {u"cmdCancel"_s, u"cmdClose2"_s}) {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        EXPECT_EQ(Child<QComboBox>(wizard, u"cmbPerPage"_s)->currentText(), u"300 Links"_s);
        EXPECT_EQ(Child<QComboBox>(wizard, u"cmbExtension"_s)->currentText(), u".shtml"_s);
        EXPECT_EQ(Text(wizard, u"txtFTPPW"_s), u"pw"_s);
        EXPECT_EQ(Child<QLineEdit>(wizard, u"txtFTPPW"_s)->echoMode(), QLineEdit::Password);
        results_.Changed = false;
        Click(wizard, closeButton);
        EXPECT_EQ(static_cast<const ReportProperties&>(results_), stored);
        EXPECT_TRUE(results_.Changed);
    }
    {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        Type(wizard, u"txtPrefix"_s, u"changed"_s);
        Type(wizard, u"txtFTPServer"_s, u"other.example"_s);
        results_.Changed = false;
        // The settings typed just before closing must not reach the report, and Changed must stay
        // false.
        wizard.close(); // the close box stores nothing
        EXPECT_EQ(results_.OutputPrefix, u"partners"_s);
        EXPECT_EQ(results_.FTPServer, u"ftp.mine.example"_s);
        EXPECT_FALSE(results_.Changed);
    }
}

// 27 rows with rows 4 and 9 unselected give 25 links. Ten per page makes pages of 10, 10 and 5.
// The 21st selected site is 23, because sites 1–3 and 5–8 make 7 and site 10 onward supplies the
// other 14, so page 3 holds sites 23 to 27.
TEST_F(LinkPageWizardTest, GeneratesThePagesOfTheSelectedRowsAfterEmptyingTheFolder) {
    FillRows(results_, 27, {4, 9});
    // A stale file in the output folder shows the emptying: after a Yes, only the three generated
    // pages remain.
    WriteFile(folder() + u"old.htm"_s, "old");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    Child<QComboBox>(wizard, u"cmbPerPage"_s)->setCurrentIndex(0);
    Type(wizard, u"txtPrefix"_s, u"links"_s);
    Child<QComboBox>(wizard, u"cmbExtension"_s)->setCurrentIndex(0);
    Type(wizard, u"txtOutputFolder"_s, output_.path()); // no final slash
    std::vector<QUrl> opened;
    // The opener is swapped for one that only records the URL, so answering Yes to open the folder
    // starts no real program. It is restored after the prompts end.
    const shell::Opener previous = shell::SetOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"Would you like to empty the output directory "_s + folder() +
                            u" before generating?"_s,
                        u"Empty Output Directory?"_s, Icon::Question, Buttons::YesNoCancel,
                        Answer::No},
                       Answer::Yes);
        prompts.Expect({u"Link Page Generation Complete!  Link Pages Created: 3\r\n"
                        u"Would you like to open the output directory now?"_s,
                        u"Open Output Folder?"_s, Icon::Question, Buttons::YesNo, Answer::Yes},
                       Answer::Yes);
        wizard.cmdGenerate_Click();
    }
    shell::SetOpener(previous);
    EXPECT_EQ(Text(wizard, u"txtOutputFolder"_s), folder());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(folder())});
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"links-1.html"_s, u"links-2.html"_s, u"links-3.html"_s}));
    const QString last = QString::fromUtf8(ReadAll(folder() + u"links-3.html"_s));
    // The last page links back to page 2, has no Next link, ends with CR LF, and keeps no %%
    // marker from the template.
    EXPECT_TRUE(last.contains(u"<a href=\"links-2.html\">Previous</a>"_s));
    EXPECT_FALSE(last.contains(u">Next</a>"_s));
    EXPECT_EQ(last.count(u"<a href=\"http://site"_s), 5); // sites 23 to 27
    EXPECT_TRUE(last.contains(u"http://site23.example/"_s));
    EXPECT_TRUE(last.endsWith(u"</html>\r\n"_s));
    EXPECT_FALSE(last.contains(u"%%"_s));
}

// The question to empty the folder (named whole) before generating.
Message EmptyQuestion(const QString& folder) {
    return {u"Would you like to empty the output directory "_s + folder + u" before generating?"_s,
            u"Empty Output Directory?"_s, Icon::Question, Buttons::YesNoCancel, Answer::No};
}

TEST_F(LinkPageWizardTest, GenerationStopsWithAMessageWhereItCannotGoOn) {
    FillRows(results_, 3);
    const QString noTags = output_.filePath(u"plain.htm"_s);
    // The template opens the repeat section but never closes it.
    WriteFile(noTags, "<p>%%BEGINREPEATLINKS%% no end</p>");
    // A folder named p-1.htm sits where page 1 of the "blocked" case would go, so writing that
    // page fails.
    WriteFile(folder() + u"blocked/p-1.htm/inside"_s, "x"); // a folder where page 1 belongs
    const QString noPrefix = u"Please enter an output file prefix to continue!"_s;
    const QString prefixLeaves = u"The output file prefix may not contain \"/\" or \"..\", "
                                 u"please enter a plain name to continue!"_s;

    // The cases run in order against fresh wizards. Template, output folder, prefix and extension
    // are all refused before any question about emptying. The remaining cases ask first and then
    // stop: after emptying, at the home folder, or when the first page cannot be written.
    const struct {
        const char* what;
        QString templateFile;
        QString outputFolder;
        QString prefix;
        QString extension;
        Answer emptyAnswer; // Cancel: the question is not expected
        QString message;
        QString caption;
        Icon icon;
    } cases[] = {
        {"template missing", output_.filePath(u"none.htm"_s), folder(), u"p"_s, u".htm"_s,
         Answer::Cancel,
         u"Link Page Template file doesn't exist, please select a valid file to continue!"_s,
         u"Invalid Selection"_s, Icon::Exclamation},
        {"no output folder", templateFile_, QString(), u"p"_s, u".htm"_s, Answer::Cancel,
         u"Please select an output folder to continue!"_s, u"Invalid Selection!"_s,
         Icon::Exclamation},
        {"empty prefix", templateFile_, folder(), QString(), u".htm"_s, Answer::Cancel, noPrefix,
         u"Invalid Selection!"_s, Icon::Exclamation},
        {"prefix climbs out", templateFile_, folder(), u"../outside"_s, u".htm"_s, Answer::Cancel,
         prefixLeaves, u"Invalid Selection!"_s, Icon::Exclamation},
        {"prefix names a folder", templateFile_, folder(), u"sub/p"_s, u".htm"_s, Answer::Cancel,
         prefixLeaves, u"Invalid Selection!"_s, Icon::Exclamation},
        {"prefix of dots", templateFile_, folder(), u".."_s, u".htm"_s, Answer::Cancel,
         prefixLeaves, u"Invalid Selection!"_s, Icon::Exclamation},
        {"extension climbs out", templateFile_, folder(), u"p"_s, u"/../../x.htm"_s, Answer::Cancel,
         u"The output extension may not contain \"/\" or \"..\", please enter a plain "
         u"extension to continue!"_s,
         u"Invalid Selection!"_s, Icon::Exclamation},
        {"no repeat section", noTags, folder() + u"emptied"_s, u"p"_s, u".htm"_s, Answer::Yes,
         u"Link Repeat Tags could not be found in your index template file, please consult the "
         u"default link template file for example usage."_s,
         u"Link Repeat Tags Not Found!"_s, Icon::Critical},
        {"home folder", templateFile_, QDir::homePath(), u"p"_s, u".htm"_s, Answer::Yes,
         u"The folder "_s + QDir::homePath() +
             u"/ is not emptied: it is or holds your home "
             u"folder ("_s +
             QDir::homePath() + u").  No link pages were generated."_s,
         u"Output Folder Not Emptied"_s, Icon::Critical},
        {"page not writable", templateFile_, folder() + u"blocked"_s, u"p"_s, u".htm"_s, Answer::No,
         u"Link page generation stopped: the page "_s + folder() +
             u"blocked/p-1.htm could not be written (it is a folder)."_s,
         u"Link Page Not Written"_s, Icon::Critical},
    };
    // stale.htm exists only to show that the "no repeat section" case emptied its folder before
    // finding the template unusable.
    WriteFile(folder() + u"emptied/stale.htm"_s, "x");
    for (const auto& c : cases) {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        Type(wizard, u"txtTemplate"_s, c.templateFile);
        Type(wizard, u"txtOutputFolder"_s, c.outputFolder);
        Type(wizard, u"txtPrefix"_s, c.prefix);
        // The extensions tested here are not among the box's choices, so they are typed as its
        // edit text.
        Child<QComboBox>(wizard, u"cmbExtension"_s)->setEditText(c.extension);
        RecordedPrompts prompts([&](const Message& m) {
            // Every box other than the emptying question is answered with Ok.
            return m.caption == u"Empty Output Directory?"_s ? c.emptyAnswer : Answer::Ok;
        });
        wizard.cmdGenerate_Click();
        std::vector<Message> expected;
        if (c.emptyAnswer != Answer::Cancel)
            expected.push_back(EmptyQuestion(outputfolder::Normalised(c.outputFolder)));
        expected.push_back({c.message, c.caption, c.icon});
        EXPECT_EQ(prompts.shown, expected) << c.what;
    }
    // The folder was emptied (and made again) before the missing section was found.
    EXPECT_TRUE(QFileInfo(folder() + u"emptied"_s).isDir());
    EXPECT_FALSE(QFile::exists(folder() + u"emptied/stale.htm"_s));
    EXPECT_TRUE(QFile::exists(QDir::homePath())); // nothing of the home folder went
    // No page was written anywhere, inside or outside the folder.
    EXPECT_EQ(QDir(output_.path()).entryList(QDir::Files), QStringList{u"plain.htm"_s});
    EXPECT_FALSE(QFile::exists(QFileInfo(output_.path()).path() + u"/outside-1.htm"_s));
}

// The working folder is set to one holding its own .config, so the test can tell that a relative
// name is resolved against the home folder and not the working folder.
TEST_F(LinkPageWizardTest, ARelativeOutputFolderIsTakenFromTheHomeFolder) {
    FillRows(results_, 3);
    // A settings subfolder is made under the real home folder, so the check at the end shows that
    // refusing .config removed nothing from it.
    QDir(QDir::homePath()).mkpath(u".config/Corvane"_s);
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(output_.path())); // a working folder holding a .config too
    QDir().mkpath(u".config/keep"_s);
    // ".config" resolves to the home folder's settings folder and is refused after the Yes.
    // "site/links" resolves to a new folder under home, where the 3 rows make one page.
    const QString settings = QDir::homePath() + u"/.config/"_s;
    const QString pages = QDir::homePath() + u"/site/links/"_s;
    const struct {
        QString typed;
        QString resolved;
        std::vector<Message> shown;
    } cases[] = {
        {u".config"_s,
         settings,
         {EmptyQuestion(settings),
          {u"The folder "_s + settings +
               u" is not emptied: it is or holds a folder where programs keep your settings, "
               u"data, caches or state ("_s +
               QDir::homePath() + u"/.config).  No link pages were generated."_s,
           u"Output Folder Not Emptied"_s, Icon::Critical}}},
        {u"site/links"_s,
         pages,
         {EmptyQuestion(pages),
          {u"Link Page Generation Complete!  Link Pages Created: 1\r\n"
           u"Would you like to open the output directory now?"_s,
           u"Open Output Folder?"_s, Icon::Question, Buttons::YesNo, Answer::Yes}}},
    };
    for (const auto& c : cases) {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        Type(wizard, u"txtOutputFolder"_s, c.typed);
        Type(wizard, u"txtPrefix"_s, u"links"_s);
        RecordedPrompts prompts([](const Message& m) {
            return m.caption == u"Empty Output Directory?"_s ? Answer::Yes : Answer::No;
        });
        wizard.cmdGenerate_Click();
        EXPECT_EQ(Text(wizard, u"txtOutputFolder"_s), c.resolved);
        EXPECT_EQ(prompts.shown, c.shown) << c.typed.toStdString();
    }
    EXPECT_TRUE(QFileInfo(QDir::homePath() + u"/.config/Corvane"_s).isDir());
    EXPECT_TRUE(QFileInfo(u".config/keep"_s).isDir());
    EXPECT_TRUE(QFile::exists(pages + u"links-1.htm"_s));
    // The working folder is restored so later tests resolve relative paths as before.
    QDir::setCurrent(working);
}

// The FTP commands against a real server, which offers no TLS: the user has allowed plain
// FTP for it.
class LinkPageFtpTest : public LinkPageWizardTest {
protected:
    // The test server has no TLS. Allowing plain FTP for its host and port up front stops every
    // login in these tests from first asking the question tested later.
    void SetUp() override {
        LinkPageWizardTest::SetUp();
        ftplogin::AllowPlain(server_.Host(), server_.Port());
    }

    // The member overload fills the boxes for server_. The static one serves servers that a test
    // makes itself.
    void fillFtpBoxes(frmLinkPage& wizard, const QString& password = FtpServer::Password()) {
        fillFtpBoxes(wizard, server_, password);
    }
    static void fillFtpBoxes(frmLinkPage& wizard, const FtpServer& server,
                             const QString& password = FtpServer::Password()) {
        Type(wizard, u"txtFTPServer"_s, server.Host());
        Type(wizard, u"txtFTPPort"_s, server.Port());
        Type(wizard, u"txtFTPUser"_s, FtpServer::User());
        Type(wizard, u"txtFTPPW"_s, password);
    }
    // Another server of the test's own, with plain FTP allowed for it.
    static std::unique_ptr<FtpServer> OtherServer(const FtpServer::Options& options) {
        auto server = std::make_unique<FtpServer>(options);
        ftplogin::AllowPlain(server->Host(), server->Port());
        return server;
    }

    FtpServer server_;
};

// Server and port are checked before any connection: empty, zero, non-numeric and 66001 are
// refused. 65536 passes the check and then fails at the login, which gives a login error instead.
TEST_F(LinkPageFtpTest, ServerAndPortAreCheckedBeforeAnyConnection) {
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    const Message noServer{u"FTP Server required to connect!"_s, u"Data Required!"_s,
                           Icon::Critical};
    const Message badPort{u"Numeric FTP Port required to connect! (Default is 21)"_s,
                          u"Data Required!"_s, Icon::Critical};
    const struct {
        QString server;
        QString port;
        std::optional<Message> refusal;
    } cases[] = {
        {QString(), u"21"_s, noServer},
        {u"h"_s, QString(), badPort},
        {u"h"_s, u"0"_s, badPort},
        {u"h"_s, u"port"_s, badPort},
        {u"h"_s, u"66001"_s, badPort},
        {u"127.0.0.1"_s, u"65536"_s, std::nullopt}, // passes the check, fails to connect
    };
    for (const auto& c : cases) {
        Type(wizard, u"txtFTPServer"_s, c.server);
        Type(wizard, u"txtFTPPort"_s, c.port);
        RecordedPrompts prompts;
        // Each attempt must show exactly one box, either the refusal or the login failure.
        wizard.cmdTestFTP_Click();
        ASSERT_EQ(prompts.shown.size(), 1u) << c.port.toStdString();
        if (c.refusal) {
            EXPECT_EQ(prompts.shown[0], *c.refusal) << c.port.toStdString();
        } else {
            EXPECT_EQ(prompts.shown[0].caption, u"FTP Test Failed!"_s);
            EXPECT_TRUE(prompts.shown[0].text.startsWith(u"FTP login error!  "_s));
        }
    }
}

// A good login shows three captions in order, leaves the last one on the frame, and leaves the
// window enabled again afterwards.
TEST_F(LinkPageFtpTest, TestLogsInAndOutOrSaysWhyNot) {
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    wizard.show();
    auto* frame = Child<QGroupBox>(wizard, u"fmeFTP"_s);
    CaptionRecorder recorder(frame);
    fillFtpBoxes(wizard);
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"FTP login succesful!  Your settings appear to be correct!"_s,
                        u"FTP Test OK!"_s, Icon::Exclamation},
                       Answer::Ok);
        wizard.cmdTestFTP_Click();
    }
    EXPECT_EQ(recorder.captions, (QStringList{u"Testing FTP Connection..."_s,
                                              u"Attempting Login..."_s, u"Logging Out..."_s}));
    EXPECT_EQ(frame->title(), u"Logging Out..."_s);
    EXPECT_TRUE(wizard.isEnabled());

    // With a wrong password, the failure text must be longer than 20 characters. The fixed "FTP
    // login error!  " prefix has 18, so the server's reason must follow it.
    fillFtpBoxes(wizard, u"wrong"_s);
    RecordedPrompts prompts;
    wizard.cmdTestFTP_Click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, u"FTP Test Failed!"_s);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(u"FTP login error!  "_s));
    EXPECT_GT(prompts.shown[0].text.size(), 20);
}

// 5000 bytes of i * 7 cover every byte value, so any change in transfer, such as altered line
// endings, would corrupt c.gif. The pages carry CR LF for the same reason.
TEST_F(LinkPageFtpTest, UploadSendsTheOutputTreeBelowTheDestinationFolder) {
    QDir(server_.Root()).mkpath(u"public/links"_s);
    QByteArray image;
    for (int i = 0; i < 5000; ++i)
        image += static_cast<char>(i * 7);
    WriteFile(folder() + u"a.htm"_s, "<p>a</p>\r\n");
    WriteFile(folder() + u"b.htm"_s, "<p>b</p>\r\n");
    WriteFile(folder() + u"img/c.gif"_s, image);
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    wizard.show();
    auto* frame = Child<QGroupBox>(wizard, u"fmeFTP"_s);
    CaptionRecorder recorder(frame);
    fillFtpBoxes(wizard);
    Type(wizard, u"txtFTPDest"_s, u"public\\links"_s);
    Type(wizard, u"txtOutputFolder"_s, output_.path());
    {
        ScriptedPrompts prompts;
        prompts.Expect({u"FTP Upload Complete!"_s, u"Upload Complete!"_s, Icon::Exclamation},
                       Answer::Ok);
        wizard.cmdUpload_Click();
    }
    // The typed destination with a backslash comes back with forward slashes and a slash at each
    // end. Each upload caption shows the count of files already sent before the next one goes.
    EXPECT_EQ(Text(wizard, u"txtFTPDest"_s), u"/public/links/"_s);
    EXPECT_EQ(
        recorder.captions,
        (QStringList{u"Connecting..."_s, u"Changing Directory..."_s, u"Preparing File List..."_s,
                     u"Uploading File 0 of 3"_s, u"Uploading File 1 of 3"_s,
                     u"Uploading File 2 of 3"_s, u"FTP Upload Complete!"_s}));
    const QString remote = server_.Root() + u"/public/links/"_s;
    EXPECT_EQ(ReadAll(remote + u"a.htm"_s), "<p>a</p>\r\n");
    EXPECT_EQ(ReadAll(remote + u"b.htm"_s), "<p>b</p>\r\n");
    EXPECT_EQ(ReadAll(remote + u"img/c.gif"_s), image);
}

// A folder at b.htm makes the server refuse that file. The first run answers Retry, fails again
// and then cancels, leaving a sent, c unsent and the caption at file 1 of 3.
TEST_F(LinkPageFtpTest, AFileTheServerRefusesIsRetriedOrTheUploadCancelled) {
    QDir(server_.Root()).mkpath(u"www/b.htm"_s); // a folder where b.htm should go
    WriteFile(folder() + u"a.htm"_s, "a");
    WriteFile(folder() + u"b.htm"_s, "b");
    WriteFile(folder() + u"c.htm"_s, "c");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard);
    Type(wizard, u"txtFTPDest"_s, u"/www/"_s);
    Type(wizard, u"txtOutputFolder"_s, folder());

    const auto isRetry = [](const Message& m) {
        return m.caption == u"FTP Upload Error!"_s && m.buttons == Buttons::RetryCancel &&
               m.icon == Icon::Critical && m.defaultAnswer == Answer::Retry &&
               m.text.startsWith(u"There was an error uploading: "_s) &&
               m.text.endsWith(u"\r\nWould you like to retry?"_s);
    };
    {
        int questions = 0;
        RecordedPrompts prompts(
            [&](const Message&) { return ++questions == 1 ? Answer::Retry : Answer::Cancel; });
        wizard.cmdUpload_Click();
        ASSERT_EQ(prompts.shown.size(), 2u); // Retry failed again, then Cancel; no completion
        EXPECT_TRUE(isRetry(prompts.shown[0])) << prompts.shown[0];
        EXPECT_TRUE(isRetry(prompts.shown[1])) << prompts.shown[1];
        EXPECT_TRUE(prompts.shown[0].text.contains(
            u"The file b.htm could not be sent to the folder /www/ on the FTP server"_s))
            << prompts.shown[0];
    }
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/a.htm"_s), "a");
    EXPECT_FALSE(QFile::exists(server_.Root() + u"/www/c.htm"_s));
    EXPECT_EQ(Child<QGroupBox>(wizard, u"fmeFTP"_s)->title(), u"Uploading File 1 of 3"_s);
    {
        // The folder in the way goes while the question is up; Retry then sends the file.
        RecordedPrompts prompts([&](const Message& m) {
            if (isRetry(m)) {
                QDir(server_.Root() + u"/www/b.htm"_s).removeRecursively();
                return Answer::Retry;
            }
            return Answer::Ok;
        });
        wizard.cmdUpload_Click();
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_EQ(prompts.shown[1],
                  (Message{u"FTP Upload Complete!"_s, u"Upload Complete!"_s, Icon::Exclamation}));
    }
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/b.htm"_s), "b");
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/c.htm"_s), "c");
}

TEST_F(LinkPageFtpTest, UploadFailuresBeforeTheFilesEndTheCommand) {
    // Listening on a port and closing the listener again gives a port on which nothing answers for
    // the "no server" case.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    WriteFile(folder() + u"a.htm"_s, "a");
    const struct {
        const char* what;
        QString port;
        QString password;
        QString destination;
        QString says;
    } cases[] = {
        {"no server", QString::number(freePort), FtpServer::Password(), u"/"_s,
         u"No FTP server answers at 127.0.0.1 (port %1). Check the server address and the "
         u"port"_s.arg(freePort)},
        {"wrong password", server_.Port(), u"wrong"_s, u"/"_s,
         u"refused the login. Check the user name and the password"_s},
        {"missing destination", server_.Port(), FtpServer::Password(), u"/nowhere/"_s,
         u"The folder /nowhere/ could not be opened on the FTP server"_s},
    };
    // Each failure before any file is sent ends the command with one Ok box. Its text names the
    // cause: no server, a refused login, or a destination that cannot be opened.
    for (const auto& c : cases) {
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        fillFtpBoxes(wizard, c.password);
        Type(wizard, u"txtFTPPort"_s, c.port);
        Type(wizard, u"txtFTPDest"_s, c.destination);
        Type(wizard, u"txtOutputFolder"_s, folder());
        RecordedPrompts prompts;
        wizard.cmdUpload_Click();
        ASSERT_EQ(prompts.shown.size(), 1u) << c.what;
        EXPECT_EQ(prompts.shown[0].caption, u"FTP Upload Error!"_s) << c.what;
        EXPECT_EQ(prompts.shown[0].buttons, Buttons::Ok) << c.what;
        EXPECT_TRUE(prompts.shown[0].text.startsWith(u"There was an error uploading: "_s) &&
                    prompts.shown[0].text.contains(c.says))
            << c.what << ": " << prompts.shown[0];
    }
    // None of the failed attempts sent a.htm to the server's root.
    EXPECT_FALSE(QFile::exists(server_.Root() + u"/a.htm"_s));

    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard);
    ScriptedPrompts prompts; // an empty output folder box uploads nothing
    prompts.Expect({u"Please select an output folder to continue!"_s, u"Invalid Selection!"_s,
                    Icon::Exclamation},
                   Answer::Ok);
    wizard.cmdUpload_Click();
}

// The listener accepts the connection but never sends the FTP greeting, so the login can only end
// by timing out.
TEST_F(LinkPageFtpTest, AServerThatNeverAnswersTimesOutWhileTheWindowKeepsPainting) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    wizard.show();
    Type(wizard, u"txtFTPServer"_s, u"127.0.0.1"_s);
    Type(wizard, u"txtFTPPort"_s, QString::number(silent.serverPort()));
    // The ticker fires every 100 ms. More than 5 ticks means the event loop kept running for at
    // least about half a second of the wait, so the window could still paint.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    RecordedPrompts prompts;
    wizard.cmdTestFTP_Click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, u"FTP Test Failed!"_s);
    EXPECT_TRUE(prompts.shown[0].text.contains(u"time"_s, Qt::CaseInsensitive)) << prompts.shown[0];
    EXPECT_GT(ticks, 5); // events ran during the wait
}

TEST_F(LinkPageFtpTest, TheFolderBrowserListsAndEntersFoldersAndHandsBackTheCurrentOne) {
    QDir(server_.Root()).mkpath(u"public html/sub a"_s);
    QDir(server_.Root()).mkpath(u"public html/sub b"_s);
    QDir(server_.Root()).mkpath(u"logs"_s);
    WriteFile(server_.Root() + u"/index.htm"_s, "x");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard);
    QStringList top, below, back;
    QString label;
    // The first list row stays in place and the rest are sorted, so the comparison does not depend
    // on the order in which the server lists folders. index.htm is a file and must not appear.
    const auto entries = [](frmFTPFolder& browser) {
        QStringList names;
        auto* list = Child<QListWidget>(browser, u"lstFolders"_s);
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        std::sort(names.begin() + 1, names.end());
        return names;
    };
    // rowOf gives -1 when the name is not listed.
    const auto rowOf = [](frmFTPFolder& browser, const QString& name) {
        const auto found =
            Child<QListWidget>(browser, u"lstFolders"_s)->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : found.constFirst()->listWidget()->row(found.constFirst());
    };
    ScriptedPrompts prompts; // none expected
    // The steps run from a timer of the browser's own loop once the login has listed the
    // top folder (waiting inside the login's wait would hold it up).
    QTimer steps;
    // The timer checks every 10 ms until the label shows the root. It then opens "public html",
    // goes back with row 0, opens "public html" again and uses that folder.
    WhenModal<frmFTPFolder> browse([&](frmFTPFolder& browser) {
        // The browser is the connection's context, so the steps stop firing once the browser is
        // destroyed.
        QObject::connect(&steps, &QTimer::timeout, &browser, [&, window = &browser] {
            if (Child<QLabel>(*window, u"lblFolder"_s)->text() != u"Current Folder: /"_s)
                return;
            steps.stop();
            top = entries(*window);
            window->lstFolders_DblClick(rowOf(*window, u"public html"_s));
            below = entries(*window);
            label = Child<QLabel>(*window, u"lblFolder"_s)->text();
            window->lstFolders_DblClick(0);
            back = entries(*window);
            window->lstFolders_DblClick(rowOf(*window, u"public html"_s));
            Click(*window, u"cmdUseCurrent"_s);
        });
        steps.start(10);
    });
    wizard.cmdBrowseFTP_Click();
    EXPECT_EQ(top, (QStringList{u"/"_s, u"logs"_s, u"public html"_s}));
    EXPECT_EQ(below, (QStringList{u"/"_s, u"sub a"_s, u"sub b"_s}));
    EXPECT_EQ(label, u"Current Folder: /public html/"_s);
    EXPECT_EQ(back, top);
    EXPECT_EQ(Text(wizard, u"txtFTPDest"_s), u"/public html/"_s);
    // Browsing also leaves test.lst in the app folder.
    EXPECT_TRUE(QFile::exists(AppFolder() + u"test.lst"_s));
}

TEST_F(LinkPageFtpTest, TheFolderBrowserClosesWhenItCannotConnect) {
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    // A wrong password makes the browser report the failure once and close itself, and the
    // destination typed before is left as it was.
    fillFtpBoxes(wizard, u"wrong"_s);
    Type(wizard, u"txtFTPDest"_s, u"/kept/"_s);
    RecordedPrompts prompts;
    wizard.cmdBrowseFTP_Click(); // returns once the browser has closed itself
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, u"Unable to connect!"_s);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(u"There was an error connecting to the FTP: "_s));
    EXPECT_EQ(Text(wizard, u"txtFTPDest"_s), u"/kept/"_s);
}

// A server that offers no TLS (or a man in the middle who refuses it) gets the password
// only once the user, warned of the risk, allows plain FTP for that server; the choice is
// kept for it.
TEST_F(LinkPageWizardTest, APasswordGoesToAServerWithoutTlsOnlyOnceTheUserAllowsPlainFtp) {
    // This fixture does not allow plain FTP, so the first test asks. Answering No sends no
    // password and stores no permission. Answering Yes sends one and stores the permission, and a
    // third test no longer asks.
    FtpServer server;
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    Type(wizard, u"txtFTPServer"_s, server.Host());
    Type(wizard, u"txtFTPPort"_s, server.Port());
    Type(wizard, u"txtFTPUser"_s, FtpServer::User());
    Type(wizard, u"txtFTPPW"_s, FtpServer::Password());
    const QString refusal = u"The FTP server 127.0.0.1 (port %1) offers no encrypted connection "
                            u"(TLS), so your password was not sent to it."_s.arg(server.Port());
    // The question must carry the refusal text, warn that the password could be read, and default
    // to No.
    const auto isQuestion = [&](const Message& m) {
        return m.caption == u"Allow Plain FTP?"_s && m.icon == Icon::Exclamation &&
               m.buttons == Buttons::YesNo && m.defaultAnswer == Answer::No &&
               m.text.startsWith(refusal) && m.text.contains(u"read the password"_s) &&
               m.text.endsWith(u"Send the password without encryption to this server from now "
                               u"on?"_s);
    };
    const auto answer = [](Answer toQuestion) {
        // Only the Yes/No question gets the chosen answer; every other box gets Ok.
        return [toQuestion](const Message& m) {
            return m.buttons == Buttons::YesNo ? toQuestion : Answer::Ok;
        };
    };
    {
        RecordedPrompts prompts(answer(Answer::No));
        wizard.cmdTestFTP_Click();
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_TRUE(isQuestion(prompts.shown[0])) << prompts.shown[0];
        EXPECT_EQ(prompts.shown[1].caption, u"FTP Test Failed!"_s);
        EXPECT_TRUE(prompts.shown[1].text.startsWith(u"FTP login error!  "_s + refusal))
            << prompts.shown[1];
    }
    EXPECT_EQ(server.Passwords(), QStringList());
    EXPECT_FALSE(ftplogin::PlainAllowed(server.Host(), server.Port()));
    {
        RecordedPrompts prompts(answer(Answer::Yes));
        wizard.cmdTestFTP_Click();
        ASSERT_EQ(prompts.shown.size(), 2u);
        EXPECT_TRUE(isQuestion(prompts.shown[0])) << prompts.shown[0];
        EXPECT_EQ(prompts.shown[1].caption, u"FTP Test OK!"_s);
    }
    // The server saw exactly one PASS command, from the second test.
    EXPECT_EQ(server.Passwords(), QStringList{u"PASS clear"_s});
    EXPECT_TRUE(ftplogin::PlainAllowed(server.Host(), server.Port()));
    ScriptedPrompts prompts; // asked once for this server
    prompts.Expect({u"FTP login succesful!  Your settings appear to be correct!"_s,
                    u"FTP Test OK!"_s, Icon::Exclamation},
                   Answer::Ok);
    wizard.cmdTestFTP_Click();
}

// The whole upload goes over one connection, and the folder changes only where the files'
// folder does.
TEST_F(LinkPageFtpTest, AnUploadUsesOneConnectionAndNoNeedlessFolderChanges) {
    // 50 pages plus two images in img make 52 STOR commands over one connection, with a single MKD
    // for img. CWD is capped at 3, for the destination, img and at most one more.
    QDir(server_.Root()).mkpath(u"www"_s);
    for (int n = 1; n <= 50; ++n)
        WriteFile(folder() + u"links-%1.htm"_s.arg(n), "<p>" + QByteArray::number(n) + "</p>");
    WriteFile(folder() + u"img/a.gif"_s, "a");
    WriteFile(folder() + u"img/b.gif"_s, "b");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard);
    Type(wizard, u"txtFTPDest"_s, u"/www/"_s);
    Type(wizard, u"txtOutputFolder"_s, folder());
    ScriptedPrompts prompts;
    prompts.Expect({u"FTP Upload Complete!"_s, u"Upload Complete!"_s, Icon::Exclamation},
                   Answer::Ok);
    wizard.cmdUpload_Click();
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/links-50.htm"_s), "<p>50</p>");
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/img/b.gif"_s), "b");
    EXPECT_EQ(server_.Connections(), 1);
    const QStringList commands = server_.Commands();
    // Only commands whose name is followed by a space are counted.
    const auto count = [&](const QString& name) {
        return std::count_if(commands.begin(), commands.end(),
                             [&](const QString& c) { return c.startsWith(name + u' '); });
    };
    EXPECT_EQ(count(u"STOR"_s), 52);
    EXPECT_LE(count(u"CWD"_s), 3) << commands.join(u" | "_s).toStdString(); // www, img
    EXPECT_EQ(count(u"MKD"_s), 1);
}

// However the output folder is written, each file keeps its place in the tree.
TEST_F(LinkPageFtpTest, UploadPlacesFilesByTheRealOutputFolderHoweverItIsWritten) {
    // The four spellings all name the same out folder. Each upload goes to its own remote folder,
    // c1 to c4, and a.htm and img/b.gif must land at the same places in each.
    WriteFile(folder() + u"out/a.htm"_s, "a");
    WriteFile(folder() + u"out/img/b.gif"_s, "b");
    QDir().mkpath(folder() + u"x"_s);
    const QString spellings[] = {u"out//"_s, u"out/./"_s, u"x/../out/"_s, u"out/img/../"_s};
    int n = 0;
    for (const QString& spelling : spellings) {
        const QString remote = u"/c%1/"_s.arg(++n);
        QDir(server_.Root()).mkpath(remote.mid(1));
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        fillFtpBoxes(wizard);
        Type(wizard, u"txtFTPDest"_s, remote);
        Type(wizard, u"txtOutputFolder"_s, folder() + spelling);
        RecordedPrompts prompts;
        wizard.cmdUpload_Click();
        ASSERT_EQ(prompts.shown.size(), 1u) << spelling.toStdString();
        EXPECT_EQ(prompts.shown[0].caption, u"Upload Complete!"_s) << prompts.shown[0];
        EXPECT_EQ(ReadAll(server_.Root() + remote + u"a.htm"_s), "a") << spelling.toStdString();
        EXPECT_EQ(ReadAll(server_.Root() + remote + u"img/b.gif"_s), "b") << spelling.toStdString();
    }
}

// A local folder whose name holds CR LF would smuggle a command after MKD: it is refused,
// the user is told which name, and the server receives no such command.
TEST_F(LinkPageFtpTest, ALocalNameThatWouldCarryACommandIsRefused) {
    QDir(server_.Root()).mkpath(u"www"_s);
    WriteFile(server_.Root() + u"/www/important"_s, "keep");
    WriteFile(folder() + u"a.htm"_s, "a");
    // Because the name contains a slash, WriteFile makes a local folder whose name holds CR LF and
    // puts b.htm inside it.
    WriteFile(folder() + u"x\r\nDELE important/b.htm"_s, "b");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard);
    Type(wizard, u"txtFTPDest"_s, u"/www/"_s);
    Type(wizard, u"txtOutputFolder"_s, folder());
    RecordedPrompts prompts; // Cancel
    wizard.cmdUpload_Click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, u"FTP Upload Error!"_s);
    // The refused remote path is shown with its line break written as \r\n, so the user can see
    // which name it was.
    EXPECT_TRUE(prompts.shown[0].text.contains(
        u"\"/www/x\\r\\nDELE important/\" holds a line break or a NUL character"_s))
        << prompts.shown[0];
    // The server's file survives, a.htm was still sent, and no DELE command ever reached the
    // server.
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/important"_s), "keep");
    EXPECT_EQ(ReadAll(server_.Root() + u"/www/a.htm"_s), "a");
    for (const QString& command : server_.Commands())
        EXPECT_FALSE(command.startsWith(u"DELE"_s)) << command.toStdString();
}

// Retry after a pause in which the server closed the idle control connection: the client
// connects again and the file goes.
TEST_F(LinkPageFtpTest, RetryAfterThePauseClosedTheConnectionConnectsAgain) {
    FtpServer::Options options;
    // The server drops an idle control connection after 0.3 s. The handler waits 800 ms before
    // answering Retry, so the retry finds the connection closed and must open a second one.
    options.idleTimeoutSeconds = 0.3;
    const auto server = OtherServer(options);
    QDir(server->Root()).mkpath(u"www/b.htm"_s); // a folder where b.htm should go
    WriteFile(folder() + u"a.htm"_s, "a");
    WriteFile(folder() + u"b.htm"_s, "b");
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard, *server);
    Type(wizard, u"txtFTPDest"_s, u"/www/"_s);
    Type(wizard, u"txtOutputFolder"_s, folder());
    RecordedPrompts prompts([&](const Message& m) {
        if (m.buttons != Buttons::RetryCancel)
            return Answer::Ok;
        QDir(server->Root() + u"/www/b.htm"_s).removeRecursively();
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the user pauses
        return Answer::Retry;
    });
    wizard.cmdUpload_Click();
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].caption, u"Upload Complete!"_s) << prompts.shown[1];
    EXPECT_EQ(ReadAll(server->Root() + u"/www/b.htm"_s), "b");
    EXPECT_GE(server->Connections(), 2);
}

// A listing without end is cut at its cap: the browser shows what it read and says so.
TEST_F(LinkPageFtpTest, TheFolderBrowserCutsAListingWithoutEndAndSaysSo) {
    FtpServer::Options options;
    // The server's listing never ends. The browser must stop at its 16 MB cap, show what it read
    // and say that the listing was cut.
    options.endlessListing = true;
    const auto server = OtherServer(options);
    frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
    fillFtpBoxes(wizard, *server);
    QStringList entries;
    QTimer steps;
    WhenModal<frmFTPFolder> browse([&](frmFTPFolder& browser) {
        QObject::connect(&steps, &QTimer::timeout, &browser, [&, window = &browser] {
            if (Child<QLabel>(*window, u"lblFolder"_s)->text() != u"Current Folder: /"_s)
                return;
            steps.stop();
            auto* list = Child<QListWidget>(*window, u"lstFolders"_s);
            for (int i = 0; i < list->count(); ++i)
                entries << list->item(i)->text();
            Click(*window, u"cmdOK"_s);
        });
        steps.start(10);
    });
    RecordedPrompts prompts;
    // The peak is reset just before browsing, so after minus before measures the browser's own
    // growth. Both values are printed so the growth can be seen.
    ResetPeakMemory();
    const qint64 before = PeakMemoryKiB();
    wizard.cmdBrowseFTP_Click();
    const qint64 after = PeakMemoryKiB();
    std::printf("peak memory of the folder browser over an endless listing: %lld KiB before, "
                "%lld KiB after\n",
                static_cast<long long>(before), static_cast<long long>(after));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, u"FTP Listing Cut"_s);
    EXPECT_TRUE(prompts.shown[0].text.contains(u"lists more than 16 MB; only the entries in its "
                                               u"first 16 MB are shown"_s))
        << prompts.shown[0];
    EXPECT_EQ(entries, QStringList{u"/"_s}); // the entries are files
    // The growth is checked only when kPeakMemoryIsOurs holds. The bound is 256 * 1024 KiB, that
    // is 256 MiB.
    if (kPeakMemoryIsOurs) {
        EXPECT_LT(after - before, 256 * 1024);
    }
}

// Esc (or the close box) keeps nothing; FTP settings typed since the wizard opened are not
// dropped without asking.
TEST_F(LinkPageWizardTest, EscAsksBeforeDroppingTypedFtpSettings) {
    {
        // With no FTP settings typed, Esc closes the wizard without any box.
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        wizard.show();
        ScriptedPrompts none;
        QTest::keyClick(&wizard, Qt::Key_Escape);
        EXPECT_FALSE(wizard.isVisible());
    }
    const Message question{u"You have typed FTP settings in this window that are not kept "
                           u"yet.\r\nKeep them with the report before closing?"_s,
                           u"Keep FTP Settings?"_s, Icon::Question, Buttons::YesNoCancel,
                           Answer::Yes};
    // After typing a server, Esc asks first. Cancel keeps the window open with nothing kept, No
    // closes and keeps nothing, and Yes closes and stores the typed server in the report.
    const struct {
        Answer answer;
        bool staysOpen;
        bool kept;
    } cases[] = {
        {Answer::Cancel, true, false},
        {Answer::No, false, false},
        {Answer::Yes, false, true},
    };
    for (const auto& c : cases) {
        // The report's server is cleared so the typed value differs from what the report holds,
        // and each case starts from the same state.
        results_.FTPServer.clear();
        frmLinkPage wizard(results_, results_.grdResults()->SelectedItems());
        wizard.show();
        Type(wizard, u"txtFTPServer"_s, u"typed.example"_s);
        ScriptedPrompts prompts;
        prompts.Expect(question, c.answer);
        QTest::keyClick(&wizard, Qt::Key_Escape);
        EXPECT_EQ(wizard.isVisible(), c.staysOpen) << int(c.answer);
        EXPECT_EQ(results_.FTPServer, c.kept ? u"typed.example"_s : QString()) << int(c.answer);
    }
}

} // namespace
