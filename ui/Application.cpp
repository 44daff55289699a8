// SPDX-License-Identifier: MIT
#include "ui/Application.h"

#include "widgets/Fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStyleFactory>

#include <exception>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The windows are laid out in fixed pixels: a style whose group-box titles
    // sit in the frame line, and fonts with fixed pixel sizes. The windows
    // hold their fonts themselves, since a platform theme may replace the
    // application font at any time; this one is for the message boxes.
    setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    setFont(windowFont());
    // The program's icon, built in at every size the desktop uses.
    QIcon icon;
    for (const QString& file : QDir(QStringLiteral(":/")).entryList({QStringLiteral("vantrel-*.png")}))
        icon.addFile(QStringLiteral(":/") + file);
    setWindowIcon(icon);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
    return false;
}

QString Application::titleFor(const QString& executableFileName)
{
    const QString name = QFileInfo(executableFileName).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

QString Application::title()
{
    return titleFor(applicationFilePath());
}

QString Application::errorText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

static void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, Application::title(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Application::showError(const QString& message)
{
    showBox(QMessageBox::Critical, errorText(message));
}

void Application::showMessage(const QString& message)
{
    showBox(QMessageBox::NoIcon, message);
}
