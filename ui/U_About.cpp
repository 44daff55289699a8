// SPDX-License-Identifier: MIT
#include "ui/U_About.h"

#include "widgets/Placement.h"
#include "widgets/Fonts.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

// One place for the maker's address: the label shows only its host, and a click opens the whole
// URL.
static QUrl makerUrl()
{
    return QUrl(QStringLiteral(VANTREL_MAKER_URL));
}

TAbout::TAbout(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(new QLabel(this))
    , Label2(new QLabel(this))
    , Button1(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(218, 150);
    setFont(windowFont());

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral("     Vantrel программа для управления  платой вывода на 8 портов."
                                   "                       "));
    // The height comes from the wrapped text at the label's fixed width, so the paragraph is never
    // clipped.
    Label1->setGeometry(8, 20, 201, Label1->heightForWidth(201));

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setText(makerUrl().host());
    QFont linkFont = Label2->font();
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    QPalette linkPalette = Label2->palette();
    // The text is plain, not a rich-text link, so the link look (underline, link colour, hand
    // cursor) is set by hand.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    Label2->setPalette(linkPalette);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->move(20, 120);
    Label2->adjustSize();
    Label2->installEventFilter(this);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("Ok"));
    Button1->setGeometry(116, 112, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // mainWindow is dereferenced here, so it must not be null.
    centreOverMainWindow(*this, *mainWindow);
}

void TAbout::Label2Click()
{
    QDesktopServices::openUrl(makerUrl());
}

bool TAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the label counts as a click, so pressing and dragging
        // off the label does nothing.
        if (mouse->button() == Qt::LeftButton && Label2->rect().contains(mouse->position().toPoint()))
            Label2Click();
    }
    // The click is still passed on to QDialog rather than consumed.
    return QDialog::eventFilter(watched, event);
}

void TAbout::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the window: only "Ok" does.
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}
