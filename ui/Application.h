// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The application object: the program's look (style, font, icon) and the one
// place where an error that escapes an event handler is caught and shown.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The title of every message box: the executable's file name without its
    // extension, every character after the first in lower case.
    static QString title();
    static QString titleFor(const QString& executableFileName);
    // The text of the error box: a full stop is appended when the last
    // character's code is above that of ".".
    static QString errorText(const QString& message);

    // The standard error box: error icon, one OK button, the application title.
    static void showError(const QString& message);
    // An informational message: no icon, one OK button, the application title.
    static void showMessage(const QString& message);
};
