// SPDX-License-Identifier: MIT
#include "settings/U_Time.h"

#include "ports/PortValues.h"
#include "settings/IntegerSyntax.h"
#include "widgets/Placement.h"
#include "widgets/Fonts.h"
#include "widgets/NumericEdit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

// Builds one of the two buttons of the "Время" group at a fixed pixel position; the object name
// lets the button be found by name.
static QPushButton* makeButton(const QString& caption, const QRect& geometry, QWidget* parent, const char* name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Neither button reacts to Enter pressed elsewhere in the dialog.
    button->setAutoDefault(false);
    return button;
}

// Every widget gets a fixed pixel geometry inside a dialog of fixed size. `mainWindow` is
// dereferenced for centring, so it must not be null.
TPTime::TPTime(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PTime"));
    setWindowTitle(QStringLiteral("Таймер"));
    setFixedSize(217, 192);
    setFont(windowFont());

    RadioGroup1 = new QGroupBox(QStringLiteral("Номер порта"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(8, 8, 201, 57);
    QFont bold = RadioGroup1->font();
    bold.setBold(true);
    RadioGroup1->setFont(bold);

    // Four columns of two rows, filled column by column; item i is port i + 1.
    // The group is one tab stop, at its selected item.
    RadioGroup1Items = new QButtonGroup(this);
    for (int i = 0; i < PortCount; ++i) {
        auto* item = new QRadioButton(QString::number(i + 1), RadioGroup1);
        // For example, i = 5 (port 6) lands in column 5 / 2 = 2 and row 5 % 2 = 1, so x = 8 + 2 *
        // 47 = 102 and y = 14 + 19 = 33.
        item->setGeometry(8 + i / 2 * 47, 14 + i % 2 * 19, 47, 19);
        item->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
        RadioGroup1Items->addButton(item, i);
    }
    // Port 1 is checked before the toggle handler is connected, so construction runs no
    // RadioGroup1Click.
    RadioGroup1Items->button(0)->setChecked(true);
    // Queued: an arrow key gives the newly selected item the focus after
    // selecting it, and the handler hands the focus on to the edit.
    connect(
        RadioGroup1Items, &QButtonGroup::buttonToggled, this,
        [this](QAbstractButton* item, bool checked) {
            // Both the item being checked and the one being unchecked pass through here, so
            // exactly the checked item keeps Tab focus.
            item->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            if (checked)
                RadioGroup1Click();
        },
        Qt::QueuedConnection);

    GroupBox2 = new QGroupBox(QStringLiteral("Время"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 68, 201, 113);

    Label9 = new QLabel(QStringLiteral("Введите время в секундах"), GroupBox2);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setGeometry(24, 20, 135, 13);

    JvValidateEdit1 = new NumericEdit(toIntegerOrZero, GroupBox2);
    JvValidateEdit1->setObjectName(QStringLiteral("JvValidateEdit1"));
    JvValidateEdit1->setGeometry(52, 40, 93, 24);
    QFont editFont = JvValidateEdit1->font();
    editFont.setPixelSize(13);
    JvValidateEdit1->setFont(editFont);

    Button1 = makeButton(QStringLiteral("Запомнить"), {20, 72, 75, 25}, GroupBox2, "Button1");
    connect(Button1, &QPushButton::clicked, this, &TPTime::Button1Click);
    Button2 = makeButton(QStringLiteral("Закрыть"), {104, 72, 75, 25}, GroupBox2, "Button2");
    // "Закрыть" goes through reject(), as the close button does, so the result is mrCancel.
    connect(Button2, &QPushButton::clicked, this, &TPTime::reject);

    centreOverMainWindow(*this, *mainWindow);

    // The order runs Button1, Button2, the edit, then the radio items in the group's list order.
    // Tab stops only on the checked item, because it is the only one with StrongFocus.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, JvValidateEdit1);
    QWidget* previous = JvValidateEdit1;
    for (QAbstractButton* item : RadioGroup1Items->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
}

void TPTime::reject()
{
    // Ends the dialog with mrCancel (2) instead of QDialog::Rejected, whatever closed it.
    done(mrCancel);
}

// FormActivate runs when the dialog first becomes active, or comes back from another window of
// this program. The flag is cleared only when another window of this application takes over. When
// another application is in front, activeWindow() is null and the flag stays set, so returning
// from it reloads nothing.
void TPTime::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        if (!std::exchange(m_activeInProgram, true))
            FormActivate();
    } else if (QApplication::activeWindow()) {
        m_activeInProgram = false;
    }
}

void TPTime::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the dialog.
    if (event->matches(QKeySequence::Cancel))
        return;
    // Every other key, Enter included, gets the default handling.
    QDialog::keyPressEvent(event);
}

int TPTime::selectedPort() const
{
    // The button ids are 0 to PortCount - 1, and PortTime is indexed by port number. For example,
    // the third item (id 2) gives port 3.
    return RadioGroup1Items->checkedId() + 1;
}

void TPTime::FormActivate()
{
    // The selected port's time, as after a change of port.
    RadioGroup1Click();
}

void TPTime::RadioGroup1Click()
{
    // Overwrites whatever was typed but not stored with the stored time. It then focuses the edit,
    // so typing goes there at once.
    JvValidateEdit1->setValue(PortTime[selectedPort()]);
    JvValidateEdit1->setFocus();
}

void TPTime::Button1Click()
{
    // toInteger throws std::runtime_error for text that parseInteger rejects, and then nothing is
    // stored. Only PortTime of the selected port changes here.
    PortTime[selectedPort()] = toInteger(JvValidateEdit1->text());
}
