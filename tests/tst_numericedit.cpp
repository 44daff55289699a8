// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "settings/IntegerSyntax.h"
#include "widgets/NumericEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

// Each test function gets a new window from init() and loses it in cleanup(), so no text, value or
// focus carries over from one test to the next. The tests drive the edit only through keys, mouse
// clicks, the clipboard and focus changes.
class TestNumericEdit : public QObject {
    Q_OBJECT

    // The edit and a second field that takes the focus from it, in an active window.
    QWidget* window = nullptr;
    NumericEdit* edit = nullptr;
    QLineEdit* other = nullptr;

    // Taking the focus away is what commits the edit's text: in typing(), "5-" is shown while the
    // edit has focus and becomes "0" once this has run.
    void leave()
    {
        other->setFocus();
        QVERIFY(!edit->hasFocus());
    }

private slots:
    void init()
    {
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        // Built with toIntegerOrZero. The rows below show that text which is not an integer, or
        // lies outside the 32-bit range, commits as 0.
        edit = new NumericEdit(toIntegerOrZero);
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        window->show();
        // Until the window is active, setFocus() does not give the edit the application focus, and
        // the hasFocus() checks in leave() and focusSelects() would fail.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Starting unfocused makes each test's first setFocus() a real focus-in, which is what
        // selects the whole text.
        leave();
    }
    void cleanup()
    {
        // The layout, the edit and the other field are children of the window and are deleted with
        // it.
        delete window;
    }

    void typing_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        // Columns: the value set before typing, the keys, the text while the edit has focus, and
        // the text once it has lost it. In "minus while text shows one" the focus selects "-4".
        // The minus is refused because the text already holds one, and the 7 then replaces the
        // selection.
        QTest::newRow("replaces selection") << 77 << "120" << "120" << "120";
        QTest::newRow("letters refused") << 0 << "1a2Z" << "12" << "12";
        QTest::newRow("blank and hex refused") << 0 << " $x1E" << "1" << "1";
        QTest::newRow("second minus refused") << 0 << "-5-" << "-5" << "-5";
        QTest::newRow("second plus refused") << 0 << "+1+2" << "+12" << "12";
        QTest::newRow("minus while text shows one") << -4 << "-7" << "7" << "7";
        // A sign out of place is let through while typing. Only the commit on leaving turns it
        // into 0, as it does for "+-3", a lone "-" and "99999999999", which lies beyond the 32-bit
        // range.
        QTest::newRow("minus after digits") << 0 << "5-" << "5-" << "0";
        QTest::newRow("both signs") << 0 << "+-3" << "+-3" << "0";
        QTest::newRow("sign only") << 0 << "-" << "-" << "0";
        QTest::newRow("leading zeros") << 0 << "007" << "007" << "7";
        QTest::newRow("plus") << 0 << "+5" << "+5" << "5";
        QTest::newRow("minimum") << 0 << "-2147483648" << "-2147483648" << "-2147483648";
        QTest::newRow("eleven nines") << 0 << "99999999999" << "99999999999" << "0";
        // Backspace clears the selected "5", and empty text commits as 0.
        QTest::newRow("emptied") << 5 << "\b" << "" << "0";
    }
    void typing()
    {
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        edit->setValue(start);
        // The focus selects the whole text, so the first key typed replaces the start value, as in
        // "replaces selection".
        edit->setFocus();
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), typed);
        leave();
        QCOMPARE(edit->text(), left);
    }

    void paste_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("cursor"); // -1: the whole text selected
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("shown");
        // Unlike typing, a paste shows the converted value at once: "12-" shows "0" and "007"
        // shows "7" without leaving the edit.
        QTest::newRow("letters dropped") << 0 << -1 << "a1b2" << "12";
        QTest::newRow("at the cursor") << 12 << 2 << "3" << "123";
        QTest::newRow("second minus dropped") << 0 << -1 << "-1-2" << "-12";
        // The clipboard text is filtered together with the text already there. "-3" pasted at
        // position 0 of "-5" gives "-3-5"; its second minus is dropped, leaving "-35".
        QTest::newRow("minus before a minus") << -5 << 0 << "-3" << "-35";
        QTest::newRow("minus after digits") << 0 << -1 << "12-" << "0";
        QTest::newRow("leading zeros") << 0 << -1 << "007" << "7";
        // Only the digits 0 to 9 are kept, so the digit from another script before the 4 is
        // dropped.
        QTest::newRow("other digits dropped") << 0 << -1 << QString::fromUtf8("\u0663""4") << "4";
        QTest::newRow("nothing kept") << 9 << -1 << "abc" << "0";
        QTest::newRow("overflow") << 0 << -1 << "99999999999" << "0";
        // A hundred thousand refused characters still leave the one digit after them.
        QTest::newRow("long text") << 0 << -1 << QString(100000, u'x') + u'8' << "8";
    }
    void paste()
    {
        QFETCH(int, start);
        QFETCH(int, cursor);
        QFETCH(QString, clip);
        QFETCH(QString, shown);
        QGuiApplication::clipboard()->setText(clip);
        edit->setValue(start);
        edit->setFocus();
        // Placing the cursor clears the selection made by the focus, so the paste inserts its text
        // instead of replacing the whole text.
        if (cursor >= 0)
            edit->setCursorPosition(cursor);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        // The pasted value is the one Escape brings back.
        QTest::keyClicks(edit, "9");
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), shown);
        // The restored text comes back selected, as after a focus-in.
        QCOMPARE(edit->selectedText(), shown);
    }

    // The paste action of QLineEdit's own context menu passes through the same filter as Ctrl+V.
    void contextMenuPasteIsFiltered()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("a1b2"));
        edit->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Mouse, edit->rect().center(), edit->mapToGlobal(edit->rect().center()));
        QApplication::sendEvent(edit, &event);
        // The menu is looked up as the active popup, so the test relies on it still being open
        // when sendEvent() returns.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            // startsWith() is used rather than equality, since the action's text may carry more
            // after the translated label. QLineEdit::tr gives the same translation the menu uses.
            return action->text().startsWith(QLineEdit::tr("&Paste"));
        });
        QVERIFY(paste != actions.end());
        (*paste)->trigger();
        // Closing the menu keeps the popup from holding the input in later steps.
        menu->close();
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    // Escape brings back the value last set by the program or by leaving the edit.
    void escape()
    {
        edit->setValue(5);
        edit->setFocus();
        QTest::keyClicks(edit, "123");
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("5"));
        QCOMPARE(edit->selectedText(), QStringLiteral("5"));

        // After Escape the whole "5" is selected, so "0042" replaces it. Leaving then commits 42,
        // which becomes the value that Escape brings back.
        QTest::keyClicks(edit, "0042");
        leave();
        edit->setFocus();
        // End drops the selection made by the focus, so the 7 is appended, giving "427".
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "7");
        QCOMPARE(edit->text(), QStringLiteral("427"));
        QTest::keyClick(edit, Qt::Key_Escape);
        // Escape goes back to 42, the value committed by leaving, not to the 5 set by the program.
        QCOMPARE(edit->text(), QStringLiteral("42"));
    }

    // Focus from the program or the keyboard selects the whole text, a mouse click does not.
    void focusSelects()
    {
        edit->setValue(345);
        edit->setFocus();
        QCOMPARE(edit->selectedText(), QStringLiteral("345"));

        leave();
        // Shift+Backtab in the other field moves the focus back to the edit.
        QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->selectedText(), QStringLiteral("345"));

        leave();
        // A click near the left edge of the text gives the edit focus without selecting anything.
        QTest::mouseClick(edit, Qt::LeftButton, {}, {2, edit->height() / 2});
        QVERIFY(edit->hasFocus());
        QVERIFY(!edit->hasSelectedText());
    }
};

// The moc output included below is needed because this Q_OBJECT class is declared in a .cpp file.
VANTREL_TEST_MAIN(TestNumericEdit)
#include "tst_numericedit.moc"
