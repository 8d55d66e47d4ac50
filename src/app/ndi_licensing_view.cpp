#include "app/ndi_licensing_view.h"

#include "app/link_row.h"
#include "app/notice_card.h"
#include "views/dark_theme.h"
#include "views/styled_label.h"
#include "views/transparent_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavorin {

namespace {

const QString kTrademark = QStringLiteral("NDI\u00AE is a registered trademark of Vizrt NDI AB.");

}  // namespace

NDILicensingView::NDILicensingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ndiLicensingView"));
    setMinimumSize(560, 520);
    resize(640, 820);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addWidget(makeCards(), 1);
}

QWidget* NDILicensingView::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* title = styledLabel(QStringLiteral("NDI\u00AE Licensing & Attribution"), 18,
                                QFont::Bold, Qt::white);
    title->setObjectName(QStringLiteral("sheetTitle"));
    titles->addWidget(title);
    titles->addWidget(styledLabel(QStringLiteral("Required notices and compliance information"), 12,
                                  QFont::Normal, DarkTheme::white(0.6)));
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &NDILicensingView::doneRequested);
    row->addLayout(titles, 1);
    row->addWidget(done, 0, Qt::AlignTop);
    return header;
}

QWidget* NDILicensingView::makeCards() {
    auto* cards = new QWidget;
    auto* stack = new QVBoxLayout(cards);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(20);
    stack->addWidget(new NoticeCard(
        QStringLiteral("shield.checkered"), DarkTheme::accent(), QStringLiteral("Trademark Notice"),
        {kTrademark,
         QStringLiteral(
             "Tavorin utilises NDI\u00AE technology for network video input and output. "
             "NDI\u00AE enables video-compatible products to communicate, deliver, and "
             "receive high-quality, low-latency video over standard Ethernet networks.")}));
    stack->addWidget(new NoticeCard(
        QStringLiteral("shippingbox"), DarkTheme::orange(), QStringLiteral("Embedded Runtime"),
        {QStringLiteral("This application loads the NDI runtime library (libndi.so.6) at run time "
                        "for source discovery, receiving, and sending of NDI video streams."),
         QStringLiteral(
             "The NDI runtime is provided under the NDI SDK License Agreement. NDI Tools "
             "(NDI Monitor, NDI Screen Capture, etc.) are NOT distributed with Tavorin "
             "and must be obtained separately.")}));
    stack->addWidget(new NoticeCard(
        QStringLiteral("doc.text"), DarkTheme::purple(), QStringLiteral("SDK License Agreement"),
        {QStringLiteral("Use of the NDI SDK is governed by the NDI SDK License Agreement of Vizrt "
                        "NDI AB."),
         QStringLiteral("By using Tavorin's NDI features, you agree to abide by the terms of the "
                        "NDI SDK License Agreement.")}));
    stack->addWidget(makeLinksCard());
    QLabel* closing = styledLabel(kTrademark + QStringLiteral(" All rights reserved."), 11,
                                  QFont::Normal, DarkTheme::white(0.4));
    closing->setObjectName(QStringLiteral("closingLine"));
    closing->setAlignment(Qt::AlignCenter);
    stack->addWidget(closing);
    stack->addStretch();

    return transparentScrollArea(cards, Qt::Vertical);
}

NoticeCard* NDILicensingView::makeLinksCard() {
    auto* card = new NoticeCard(QStringLiteral("link"), DarkTheme::cyan(),
                                QStringLiteral("Required Links"), {});
    for (const NDILink& link : NDILink::required()) {
        card->addRow(new LinkRow(link));
    }
    return card;
}

void NDILicensingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), DarkTheme::detailBackground());
}

}  // namespace tavorin
