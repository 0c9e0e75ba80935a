#include "corvane/linkpages/frmftpfolder.h"

#include "corvane/app/modmain.h"
#include "corvane/linkpages/ftplisting.h"
#include "corvane/linkpages/ftplogin.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/platform/workerwait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWidthTwips = 8700;
constexpr int kHeightTwips = 4890;
const QString kCurrentFolder = u"Current Folder: "_s;

} // namespace

frmFTPFolder::frmFTPFolder(QWidget* parent, FtpClient::Login login)
    : QDialog(parent), login_(std::move(login)), client_(std::make_unique<FtpClient>()) {
    setObjectName(u"frmFTPFolder"_s);
    setWindowTitle(u"Browse for FTP Destination Folder..."_s);
    SetFixedGreyDialog(*this);

    lblFolder_ = new QLabel(u"Connecting to FTP..."_s, this);
    lblFolder_->setObjectName(u"lblFolder"_s);
    QFont bold = lblFolder_->font();
    bold.setBold(true);
    lblFolder_->setFont(bold);
    lblFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lstFolders_ = new QListWidget(this);
    lstFolders_->setObjectName(u"lstFolders"_s);
    cmdUseCurrent_ = new QPushButton(u"&Use Current && Close"_s, this);
    cmdUseCurrent_->setObjectName(u"cmdUseCurrent"_s);
    cmdOK_ = new QPushButton(u"&Close"_s, this);
    cmdOK_->setObjectName(u"cmdOK"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdUseCurrent_);
    buttons->addWidget(cmdOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFolder_);
    layout->addWidget(lstFolders_, 1);
    layout->addLayout(buttons);
    const QSize least(LynxGrid::TwipsToPixels(kWidthTwips), LynxGrid::TwipsToPixels(kHeightTwips));
    setFixedSize(least.expandedTo(sizeHint()));

    connect(lstFolders_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { lstFolders_DblClick(lstFolders_->row(item)); });
    connect(cmdUseCurrent_, &QPushButton::clicked, this, &frmFTPFolder::useCurrent);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::reject);
}

frmFTPFolder::~frmFTPFolder() = default;

void frmFTPFolder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // The window paints itself before the login starts.
        QTimer::singleShot(0, this, &frmFTPFolder::activate);
    }
}

void frmFTPFolder::done(int result) {
    if (busy_)
        return; // the closing waits for the server's answer
    busy_ = true;
    RunWhileWaiting([this] { client_->Quit(); });
    busy_ = false;
    QDialog::done(result);
}

FtpClient::Failure frmFTPFolder::listCurrentFolder() {
    const QString listFile = AppFolder() + u"test.lst"_s;
    MakeFolder(AppFolder());
    const FtpClient::Failure failure =
        RunWhileWaiting([&] { return client_->ListToFile(listFile); });
    if (failure && failure->kind != FtpError::Kind::ListingCut)
        return failure;
    lstFolders_->clear();
    lstFolders_->addItem(u"/"_s);
    lstFolders_->addItems(ftplisting::FolderNames(ReadTextFile(listFile)));
    if (failure)
        messageboxes::Show(this,
                           {failure->text, u"FTP Listing Cut"_s, messageboxes::Icon::Exclamation});
    return std::nullopt;
}

void frmFTPFolder::activate() {
    busy_ = true;
    FtpClient::Failure failure = ftplogin::Connect(this, *client_, login_);
    if (!failure)
        failure = listCurrentFolder();
    busy_ = false;
    if (failure) {
        messageboxes::Show(this, {u"There was an error connecting to the FTP: "_s + failure->text,
                                  u"Unable to connect!"_s, messageboxes::Icon::Critical});
        reject();
        return;
    }
    lblFolder_->setText(kCurrentFolder + u'/');
}

void frmFTPFolder::lstFolders_DblClick(int entry) {
    if (busy_ || entry < 0 || entry >= lstFolders_->count())
        return;
    const QString name = lstFolders_->item(entry)->text();
    const QString target = entry == 0 ? u"/"_s : name;
    busy_ = true;
    FtpClient::Failure failure = RunWhileWaiting([&] { return client_->ChangeDir(target); });
    if (!failure) {
        lblFolder_->setText(entry == 0 ? kCurrentFolder + u'/' : lblFolder_->text() + name + u'/');
        failure = listCurrentFolder();
    }
    busy_ = false;
    if (failure)
        messageboxes::Show(this,
                           {failure->text, u"FTP Folder Error"_s, messageboxes::Icon::Critical});
}

QString frmFTPFolder::currentPath() const {
    QString path = lblFolder_->text();
    if (path.startsWith(kCurrentFolder))
        path = path.mid(kCurrentFolder.size());
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

void frmFTPFolder::useCurrent() {
    if (busy_)
        return;
    chosen_ = currentPath();
    accept();
}
