#include "corvane/linkpages/frmlinkpage.h"

#include "corvane/app/modmain.h"
#include "corvane/linkpages/frmftpfolder.h"
#include "corvane/linkpages/frmtemplateeditor.h"
#include "corvane/linkpages/ftplogin.h"
#include "corvane/linkpages/ftpupload.h"
#include "corvane/linkpages/linkpagegenerator.h"
#include "corvane/linkpages/outputfolder.h"
#include "corvane/platform/filedialogs.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/platform/workerwait.h"
#include "corvane/report/reportmodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using messageboxes::Answer;
using messageboxes::Buttons;
using messageboxes::Icon;

namespace {

constexpr int kWidthTwips = 6690;
constexpr int kHeightTwips = 6975;

QFont WithBold(const QFont& base, bool bold) {
    QFont font = base;
    font.setBold(bold); // set explicitly, so that a plain font does not inherit the bold
    return font;
}

QLineEdit* LineEdit(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QToolButton* PictureButton(QWidget* parent, const QString& name, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

struct FormRow {
    const char16_t* labelName;
    const char16_t* caption;
    QWidget* field; // the box, or the row holding it
    QWidget* buddy;
};

// The labels and their boxes, one per row, with the command buttons below.
void LayOutForm(QWidget* inner, std::initializer_list<FormRow> rows,
                std::initializer_list<QPushButton*> left,
                std::initializer_list<QPushButton*> right) {
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const FormRow& each : rows) {
        grid->addWidget(Label(inner, QString::fromUtf16(each.labelName),
                              QString::fromUtf16(each.caption), each.buddy),
                        row, 0);
        grid->addWidget(each.field, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : left)
        buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton* button : right)
        buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 2);
}

// The box and its picture button on one row.
QWidget* WithButton(QWidget* parent, QLineEdit* edit, QToolButton* button) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    button->setParent(row);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

void Warn(QWidget* parent, const QString& text, const QString& caption) {
    messageboxes::Show(parent, {text, caption, Icon::Exclamation});
}

void Refuse(QWidget* parent, const QString& text, const QString& caption) {
    messageboxes::Show(parent, {text, caption, Icon::Critical});
}

} // namespace

frmLinkPage::frmLinkPage(ReportModel& report, std::vector<int> selectedRows, QWidget* parent)
    : QDialog(parent), report_(report), selectedRows_(std::move(selectedRows)) {
    setObjectName(u"frmLinkPage"_s);
    setWindowTitle(u"Link Page Wizard"_s);
    SetFixedGreyDialog(*this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildGenerationFrame());
    layout->addWidget(buildFtpFrame());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumSize(LynxGrid::TwipsToPixels(kWidthTwips), LynxGrid::TwipsToPixels(kHeightTwips));
    loadSettings();
}

frmLinkPage::~frmLinkPage() = default;

QGroupBox* frmLinkPage::buildGenerationFrame() {
    auto* frame = new QGroupBox(u"Link Page Generation Options"_s, this);
    frame->setObjectName(u"fmeGeneration"_s);
    frame->setFont(WithBold(font(), true));

    auto* inner = new QWidget(frame);
    inner->setFont(WithBold(font(), false));
    cmbPerPage_ = new QComboBox(inner);
    cmbPerPage_->setObjectName(u"cmbPerPage"_s);
    txtPrefix_ = LineEdit(inner, u"txtPrefix"_s, 250);
    cmbExtension_ = new QComboBox(inner);
    cmbExtension_->setObjectName(u"cmbExtension"_s);
    cmbExtension_->setEditable(true);
    cmbExtension_->setInsertPolicy(QComboBox::NoInsert);
    txtTemplate_ = LineEdit(inner, u"txtTemplate"_s, 250);
    cmdBrowseTemplate_ =
        PictureButton(inner, u"cmdBrowseTemplate"_s, u"Select Link Page Template"_s);
    txtOutputFolder_ = LineEdit(inner, u"txtOutputFolder"_s, 200);
    cmdBrowseOutput_ = PictureButton(inner, u"cmdBrowseOutput"_s, u"Select Output Directory"_s);
    // Paths are long: the boxes show about 45 characters.
    for (QLineEdit* path : {txtTemplate_, txtOutputFolder_})
        path->setMinimumWidth(path->fontMetrics().averageCharWidth() * 45);
    cmdTemplateEditor_ = Button(inner, u"cmdTemplateEditor"_s, u"&Link Page Template Editor"_s);
    cmdGenerate_ = Button(inner, u"cmdGenerate"_s, u"&Generate Pages"_s);
    cmdCancel_ = Button(inner, u"cmdCancel"_s, u"&Close"_s);

    LayOutForm(inner,
               {{u"Label1", u"Links Per Page", cmbPerPage_, cmbPerPage_},
                {u"Label5", u"Output File Prefix", txtPrefix_, txtPrefix_},
                {u"Label4", u"Output Extension", cmbExtension_, cmbExtension_},
                {u"Label2", u"Link Page Template",
                 WithButton(inner, txtTemplate_, cmdBrowseTemplate_), txtTemplate_},
                {u"Label3", u"Output Folder", WithButton(inner, txtOutputFolder_, cmdBrowseOutput_),
                 txtOutputFolder_}},
               {cmdTemplateEditor_}, {cmdGenerate_, cmdCancel_});

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(inner);

    connect(cmdBrowseTemplate_, &QToolButton::clicked, this, &frmLinkPage::browseTemplate);
    connect(cmdBrowseOutput_, &QToolButton::clicked, this, &frmLinkPage::browseOutput);
    connect(cmdTemplateEditor_, &QPushButton::clicked, this, &frmLinkPage::openTemplateEditor);
    connect(cmdGenerate_, &QPushButton::clicked, this, &frmLinkPage::cmdGenerate_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmLinkPage::storeAndClose);
    return frame;
}

QGroupBox* frmLinkPage::buildFtpFrame() {
    fmeFTP_ = new QGroupBox(u"FTP Options"_s, this);
    fmeFTP_->setObjectName(u"fmeFTP"_s);
    fmeFTP_->setFont(WithBold(font(), true));

    auto* inner = new QWidget(fmeFTP_);
    inner->setFont(WithBold(font(), false));
    txtFTPServer_ = LineEdit(inner, u"txtFTPServer"_s, 150);
    txtFTPPort_ = LineEdit(inner, u"txtFTPPort"_s, 5);
    txtFTPUser_ = LineEdit(inner, u"txtFTPUser"_s, 50);
    txtFTPPW_ = LineEdit(inner, u"txtFTPPW"_s, 50);
    txtFTPPW_->setEchoMode(QLineEdit::Password);
    txtFTPDest_ = LineEdit(inner, u"txtFTPDest"_s, 250);
    txtFTPDest_->setReadOnly(true);
    cmdBrowseFTP_ = PictureButton(inner, u"cmdBrowseFTP"_s, u"Browse for FTP Destination Folder"_s);
    cmdTestFTP_ = Button(inner, u"cmdTestFTP"_s, u"&Test FTP Settings"_s);
    cmdUpload_ = Button(inner, u"cmdUpload"_s, u"&Upload Output Folder"_s);
    cmdClose2_ = Button(inner, u"cmdClose2"_s, u"&Close"_s);

    // The port box is as wide as its five digits; the row holds it on the left.
    auto* portRow = new QWidget(inner);
    auto* portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    txtFTPPort_->setParent(portRow);
    txtFTPPort_->setFixedWidth(txtFTPPort_->fontMetrics().horizontalAdvance(u"000000"_s) +
                               txtFTPPort_->fontMetrics().averageCharWidth() * 2);
    portLayout->addWidget(txtFTPPort_);
    portLayout->addStretch();
    LayOutForm(inner,
               {{u"lblFTPServer", u"FTP Server Address", txtFTPServer_, txtFTPServer_},
                {u"lblFTPPort", u"FTP Port", portRow, txtFTPPort_},
                {u"lblFTPUser", u"FTP User Name", txtFTPUser_, txtFTPUser_},
                {u"lblFTPPW", u"FTP Password", txtFTPPW_, txtFTPPW_},
                {u"lblFTPDest", u"Destination Folder",
                 WithButton(inner, txtFTPDest_, cmdBrowseFTP_), txtFTPDest_}},
               {cmdTestFTP_}, {cmdUpload_, cmdClose2_});

    auto* frameLayout = new QVBoxLayout(fmeFTP_);
    frameLayout->addWidget(inner);

    connect(cmdTestFTP_, &QPushButton::clicked, this, &frmLinkPage::cmdTestFTP_Click);
    connect(cmdBrowseFTP_, &QToolButton::clicked, this, &frmLinkPage::cmdBrowseFTP_Click);
    connect(cmdUpload_, &QPushButton::clicked, this, &frmLinkPage::cmdUpload_Click);
    connect(cmdClose2_, &QPushButton::clicked, this, &frmLinkPage::storeAndClose);
    return fmeFTP_;
}

void frmLinkPage::loadSettings() {
    cmbPerPage_->addItems(linkpages::PerPageChoices());
    cmbExtension_->addItems(linkpages::ExtensionChoices());
    // A stored choice that is not one of the list (a hand-edited report) gives the default.
    const int perPage = cmbPerPage_->findText(report_.LinksPerPage);
    cmbPerPage_->setCurrentIndex(perPage >= 0 ? perPage : 1);
    txtPrefix_->setText(report_.OutputPrefix);
    if (report_.OutputExtension.isEmpty())
        cmbExtension_->setCurrentIndex(1);
    else
        cmbExtension_->setEditText(report_.OutputExtension);
    txtTemplate_->setText(report_.LinkPageTemplate.isEmpty()
                              ? AppFolder() + u"LinkPageTemplate.htm"_s
                              : report_.LinkPageTemplate);
    txtOutputFolder_->setText(report_.OutputFolder);

    txtFTPServer_->setText(report_.FTPServer);
    txtFTPPort_->setText(report_.FTPPort.isEmpty() ? u"21"_s : report_.FTPPort);
    txtFTPUser_->setText(report_.FTPUser);
    txtFTPPW_->setText(report_.FTPPW);
    txtFTPDest_->setText(report_.FTPFolder);
    loadedFtpSettings_ = ftpSettings();
}

QStringList frmLinkPage::ftpSettings() const {
    return {txtFTPServer_->text(), txtFTPPort_->text(), txtFTPUser_->text(), txtFTPPW_->text(),
            txtFTPDest_->text()};
}

void frmLinkPage::storeAndClose() {
    if (busy_)
        return;
    report_.LinksPerPage = cmbPerPage_->currentText();
    report_.OutputPrefix = txtPrefix_->text();
    report_.OutputExtension = cmbExtension_->currentText();
    report_.LinkPageTemplate = txtTemplate_->text();
    report_.OutputFolder = txtOutputFolder_->text();
    report_.FTPServer = txtFTPServer_->text();
    report_.FTPPort = txtFTPPort_->text();
    report_.FTPUser = txtFTPUser_->text();
    report_.FTPPW = txtFTPPW_->text();
    report_.FTPFolder = txtFTPDest_->text();
    report_.MarkChanged();
    accept();
}

void frmLinkPage::closeEvent(QCloseEvent* event) {
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmLinkPage::reject() {
    if (busy_)
        return;
    // Esc or the close box keeps nothing; typed FTP settings are not dropped unasked.
    if (ftpSettings() != loadedFtpSettings_) {
        const Answer keep = messageboxes::Show(
            this, {u"You have typed FTP settings in this window that are not kept yet.\r\n"
                   u"Keep them with the report before closing?"_s,
                   u"Keep FTP Settings?"_s, Icon::Question, Buttons::YesNoCancel, Answer::Yes});
        if (keep == Answer::Cancel)
            return;
        if (keep == Answer::Yes) {
            storeAndClose();
            return;
        }
    }
    QDialog::reject();
}

void frmLinkPage::browseTemplate() {
    const QString chosen = filedialogs::Ask(this, {filedialogs::Kind::Open,
                                                   u"Select Link Page Template"_s,
                                                   AppFolder(),
                                                   {},
                                                   u"HTML Files (*.html *.htm);;All Files (*)"_s,
                                                   {}});
    if (!chosen.isEmpty())
        txtTemplate_->setText(chosen);
}

void frmLinkPage::browseOutput() {
    const QString chosen = filedialogs::Ask(this, {filedialogs::Kind::Folder,
                                                   u"Select Output Directory..."_s,
                                                   txtOutputFolder_->text(),
                                                   {},
                                                   {},
                                                   {}});
    if (!chosen.isEmpty())
        txtOutputFolder_->setText(chosen);
    // A cancelled choice leaves an empty box empty rather than a lone "/".
    txtOutputFolder_->setText(outputfolder::Normalised(txtOutputFolder_->text()));
}

void frmLinkPage::openTemplateEditor() {
    const QString file = txtTemplate_->text();
    if (!QFileInfo(file).isFile()) {
        Warn(this, u"Please select a template file to edit first."_s, u"No File Selected"_s);
        return;
    }
    frmTemplateEditor editor(this);
    editor.Load(file);
    editor.exec();
}

QString frmLinkPage::outputFolder() {
    const QString folder = outputfolder::Normalised(txtOutputFolder_->text());
    txtOutputFolder_->setText(folder);
    return folder;
}

bool frmLinkPage::emptyOutputFolder(const QString& folder) {
    const QString caption = u"Output Folder Not Emptied"_s;
    if (const std::optional<QString> refusal = outputfolder::RefusalToEmpty(folder)) {
        Refuse(this,
               u"The folder "_s + folder + u" is not emptied: "_s + *refusal +
                   u".  No link pages were generated."_s,
               caption);
        return false;
    }
    if (const std::optional<QString> failure = outputfolder::Empty(folder)) {
        Refuse(this,
               u"The folder "_s + folder + u" could not be emptied: "_s + *failure +
                   u".  No link pages were generated."_s,
               caption);
        return false;
    }
    return true;
}

bool frmLinkPage::namesStayInTheFolder() {
    // A prefix or extension with a "/" or ".." would put pages outside the output folder.
    const auto leavesFolder = [](const QString& part) {
        return part.contains(u'/') || part.contains(u".."_s);
    };
    QLineEdit* refused = nullptr;
    QString text;
    if (txtPrefix_->text().isEmpty()) {
        refused = txtPrefix_;
        text = u"Please enter an output file prefix to continue!"_s;
    } else if (leavesFolder(txtPrefix_->text())) {
        refused = txtPrefix_;
        text = u"The output file prefix may not contain \"/\" or \"..\", please enter a plain "
               u"name to continue!"_s;
    } else if (leavesFolder(cmbExtension_->currentText())) {
        refused = cmbExtension_->lineEdit();
        text = u"The output extension may not contain \"/\" or \"..\", please enter a plain "
               u"extension to continue!"_s;
    }
    if (!refused)
        return true;
    Warn(this, text, u"Invalid Selection!"_s);
    refused->setFocus();
    return false;
}

void frmLinkPage::cmdGenerate_Click() {
    if (!QFileInfo(txtTemplate_->text()).isFile()) {
        Warn(this,
             u"Link Page Template file doesn't exist, please select a valid file to continue!"_s,
             u"Invalid Selection"_s);
        txtTemplate_->setFocus();
        return;
    }
    if (txtOutputFolder_->text().isEmpty()) {
        Warn(this, u"Please select an output folder to continue!"_s, u"Invalid Selection!"_s);
        txtOutputFolder_->setFocus();
        return;
    }
    if (!namesStayInTheFolder())
        return;
    const QString folder = outputFolder();

    const Answer empty = messageboxes::Show(
        this,
        {u"Would you like to empty the output directory "_s + folder + u" before generating?"_s,
         u"Empty Output Directory?"_s, Icon::Question, Buttons::YesNoCancel, Answer::No});
    if (empty == Answer::Cancel)
        return;
    if (empty == Answer::Yes && !emptyOutputFolder(folder))
        return;

    const QString templateText = ReadTextFile(txtTemplate_->text());
    if (linkpages::RepeatSection(templateText).isEmpty()) {
        Refuse(this,
               u"Link Repeat Tags could not be found in your index template file, please "
               u"consult the default link template file for example usage."_s,
               u"Link Repeat Tags Not Found!"_s);
        return;
    }

    std::vector<linkpages::Row> rows;
    rows.reserve(static_cast<std::size_t>(report_.Count()));
    for (int row = 0; row < report_.Count(); ++row)
        rows.push_back({report_.URL(row), false});
    for (int row : selectedRows_) {
        if (row >= 0 && row < report_.Count())
            rows[std::size_t(row)].selected = true;
    }
    MakeFolder(folder);
    const linkpages::Generated generated = linkpages::WritePages(
        folder, templateText, rows,
        {cmbPerPage_->currentText(), txtPrefix_->text(), cmbExtension_->currentText()});
    if (const auto& failure = generated.failure) {
        Refuse(this,
               u"Link page generation stopped: the page "_s + failure->path +
                   u" could not be written ("_s + failure->reason + u")."_s,
               u"Link Page Not Written"_s);
        return;
    }

    const Answer open = messageboxes::Show(
        this, {u"Link Page Generation Complete!  Link Pages Created: "_s +
                   QString::number(generated.pages) +
                   u"\r\nWould you like to open the output directory now?"_s,
               u"Open Output Folder?"_s, Icon::Question, Buttons::YesNo, Answer::Yes});
    if (open == Answer::Yes)
        OpenWithShell(this, folder);
}

bool frmLinkPage::checkServerAndPort() {
    if (txtFTPServer_->text().isEmpty()) {
        Refuse(this, u"FTP Server required to connect!"_s, u"Data Required!"_s);
        return false;
    }
    if (!ValidateField(txtFTPPort_->text(), true, NumberField, 0, 0, 1, 66000)) {
        Refuse(this, u"Numeric FTP Port required to connect! (Default is 21)"_s,
               u"Data Required!"_s);
        return false;
    }
    return true;
}

FtpClient::Failure frmLinkPage::connectClient(FtpClient& client) {
    return ftplogin::Connect(
        this, client,
        {txtFTPServer_->text(), txtFTPPort_->text(), txtFTPUser_->text(), txtFTPPW_->text()});
}

void frmLinkPage::closeConnection(FtpClient& client) {
    RunWhileWaiting([&] { client.Quit(); });
}

void frmLinkPage::setProgress(const QString& caption) {
    fmeFTP_->setTitle(caption);
    // Painted at once, also in a window that was only just shown: some captions are
    // followed by no wait that would paint them. The blocking steps themselves run
    // through RunWhileWaiting.
    fmeFTP_->repaint();
    QCoreApplication::processEvents();
}

void frmLinkPage::setBusy(bool busy) {
    busy_ = busy;
    for (QWidget* command : std::initializer_list<QWidget*>{
             cmdGenerate_, cmdCancel_, cmdTemplateEditor_, cmdBrowseTemplate_, cmdBrowseOutput_,
             cmdBrowseFTP_, cmdTestFTP_, cmdUpload_, cmdClose2_})
        command->setEnabled(!busy);
}

void frmLinkPage::cmdTestFTP_Click() {
    if (!checkServerAndPort())
        return;
    setEnabled(false);
    setBusy(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setProgress(u"Testing FTP Connection..."_s);

    setProgress(u"Attempting Login..."_s);
    FtpClient client;
    const FtpClient::Failure failure = connectClient(client);
    if (!failure) {
        setProgress(u"Logging Out..."_s);
        closeConnection(client);
    }

    QApplication::restoreOverrideCursor();
    setBusy(false);
    setEnabled(true);
    if (failure)
        Refuse(this, u"FTP login error!  "_s + failure->text, u"FTP Test Failed!"_s);
    else
        Warn(this, u"FTP login succesful!  Your settings appear to be correct!"_s,
             u"FTP Test OK!"_s);
}

void frmLinkPage::cmdBrowseFTP_Click() {
    if (!checkServerAndPort())
        return;
    frmFTPFolder browser(
        this, {txtFTPServer_->text(), txtFTPPort_->text(), txtFTPUser_->text(), txtFTPPW_->text()});
    if (browser.exec() == QDialog::Accepted)
        txtFTPDest_->setText(browser.ChosenFolder());
}

void frmLinkPage::cmdUpload_Click() {
    if (!checkServerAndPort())
        return;
    // An empty box must not send whatever the current folder holds.
    if (txtOutputFolder_->text().isEmpty()) {
        Warn(this, u"Please select an output folder to continue!"_s, u"Invalid Selection!"_s);
        txtOutputFolder_->setFocus();
        return;
    }
    const QString folder = outputFolder();
    QString destination = txtFTPDest_->text();
    destination.replace(u'\\', u'/');
    if (!destination.endsWith(u'/'))
        destination += u'/';
    if (!destination.startsWith(u'/'))
        destination.prepend(u'/');
    txtFTPDest_->setText(destination);

    setBusy(true);
    FtpClient client;
    setProgress(u"Connecting..."_s);
    FtpClient::Failure failure = connectClient(client);
    if (!failure) {
        setProgress(u"Changing Directory..."_s);
        failure = RunWhileWaiting([&] { return client.ChangeDir(destination); });
    }
    if (failure) {
        closeConnection(client);
        setBusy(false);
        Refuse(this, u"There was an error uploading: "_s + failure->text, u"FTP Upload Error!"_s);
        return;
    }
    const bool finished = uploadFiles(client, destination, folder);
    closeConnection(client);
    if (finished)
        setProgress(u"FTP Upload Complete!"_s);
    setBusy(false);
    if (finished)
        Warn(this, u"FTP Upload Complete!"_s, u"Upload Complete!"_s);
}

bool frmLinkPage::uploadFiles(FtpClient& client, const QString& destination,
                              const QString& folder) {
    setProgress(u"Preparing File List..."_s);
    FtpUpload upload(folder, destination);
    const QString count = QString::number(upload.Files().size());
    // The files go out on one worker; each one's caption is painted as it starts.
    const auto progress = [this, count](qsizetype k) {
        QMetaObject::invokeMethod(
            this,
            [this, count, k] {
                setProgress(u"Uploading File "_s + QString::number(k) + u" of "_s + count);
            },
            Qt::QueuedConnection);
    };
    for (qsizetype from = 0;;) {
        const std::optional<FtpUpload::Stop> stop =
            RunWhileWaiting([&] { return upload.Send(client, from, progress); });
        if (!stop)
            return true;
        from = stop->file;
        const Answer retry = messageboxes::Show(
            this, {u"There was an error uploading: "_s + stop->error.text +
                       u"\r\nWould you like to retry?"_s,
                   u"FTP Upload Error!"_s, Icon::Critical, Buttons::RetryCancel, Answer::Retry});
        if (retry != Answer::Retry)
            return false;
    }
}
