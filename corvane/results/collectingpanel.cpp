/*
 * Provides the raised frame that floats over the results while a search runs, holding a heading, a
 * row of dots, a progress line and a Stop button. Begin shows it in front and starts a one-second
 * timer whose ticks lengthen the dots; End hides it and stops the timer. Progress text arrives
 * through ShowProgress from a CollectionProgress, and a click on Stop is passed on as the
 * StopClicked signal.
 */
#include "collectingpanel.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/search/collectionprogress.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The longest the dot row gets; the tick after it reaches this length, the row starts again at one
// dot.
constexpr int kDotsLimit = 12;

int twips(int value) {
    return LynxGrid::TwipsToPixels(value);
}

} // namespace

CollectingPanel::CollectingPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(u"picCollecting"_s);
    // It lies over the middle of the window as first shown.
    setGeometry(twips(3233), twips(2520), twips(5415), twips(1575));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QFont panelFont(u"Arial"_s);
    panelFont.setPointSizeF(14.25);
    panelFont.setBold(true);
    auto* collecting = new QLabel(u"Collecting Data"_s, this);
    collecting->setObjectName(u"lblCollecting"_s);
    collecting->setFont(panelFont);
    collecting->setAlignment(Qt::AlignCenter);
    lblDots_ = new QLabel(this);
    lblDots_->setObjectName(u"lblDots"_s);
    lblDots_->setFont(panelFont);
    lblDots_->setAlignment(Qt::AlignCenter);
    lblProgress_ = new QLabel(this);
    lblProgress_->setObjectName(u"lblProgress"_s);
    lblProgress_->setAlignment(Qt::AlignCenter);
    cmdStop_ = new QPushButton(u"&Stop Collecting"_s, this);
    cmdStop_->setObjectName(u"cmdStop"_s);
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->addWidget(collecting);
    panelLayout->addWidget(lblDots_);
    panelLayout->addWidget(lblProgress_);
    panelLayout->addWidget(cmdStop_, 0, Qt::AlignHCenter);
    // The given size is the least; the texts decide at a large font.
    lblDots_->setText(u" ."_s.repeated(kDotsLimit));
    lblProgress_->setText(CollectionProgress(999).ProgressText());
    resize(size().expandedTo(sizeHint()));
    lblDots_->clear();
    hide();

    tmrDots_ = new QTimer(this);
    tmrDots_->setObjectName(u"tmrDots"_s);
    tmrDots_->setInterval(1000);
    connect(tmrDots_, &QTimer::timeout, this, &CollectingPanel::showDots);
    connect(cmdStop_, &QPushButton::clicked, this, &CollectingPanel::StopClicked);
}

void CollectingPanel::Begin() {
    show();
    raise();
    tmrDots_->start();
}

void CollectingPanel::End() {
    hide();
    tmrDots_->stop();
}

void CollectingPanel::ShowProgress(const CollectionProgress& progress) {
    lblProgress_->setText(progress.ProgressText());
}

void CollectingPanel::showDots() {
    // Counting from 0, the dots run 1, 2, ... 12 and then back to 1; Begin does not reset the
    // count, so a later search carries on from the last count.
    DotCount = DotCount >= kDotsLimit ? 1 : DotCount + 1;
    lblDots_->setText(u" ."_s.repeated(DotCount));
    // Each tick raises the panel again, so it stays above its sibling widgets for as long as it is
    // shown.
    raise();
}
