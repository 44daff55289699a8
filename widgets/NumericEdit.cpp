// SPDX-License-Identifier: MIT
#include "widgets/NumericEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

static bool isDigit(QChar c)
{
    // Only the ASCII digits 0 to 9 count, unlike QChar::isDigit, which also accepts the digits of
    // other scripts.
    return c >= u'0' && c <= u'9';
}

NumericEdit::NumericEdit(Conversion toValue, QWidget* parent)
    : QLineEdit(parent), m_toValue(toValue)
{
    setAlignment(Qt::AlignRight);
    // Text reaches the edit only through the filtered paths below.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    // The edit starts with the text 0 and the stored value 0, which Escape restores.
    setValue(0);
}

void NumericEdit::setValue(int32_t value)
{
    m_value = value;
    setText(QString::number(value));
}

void NumericEdit::keyPressEvent(QKeyEvent* event)
{
    // Paste keys are handled before the filter, because the base class would insert the clipboard
    // text unfiltered.
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        setText(QString::number(m_value));
        selectAll();
        return;
    }
    // A printable text is what the edit would insert; control keys pass.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.front().isPrint()) {
        const QChar c = typed.front();
        const bool sign = c == u'+' || c == u'-';
        // Rejected: text of more than one character, a character other than a digit, or a sign the
        // text already holds, so "-" is ignored in "-12" but inserted at the cursor in "12".
        if (typed.size() > 1 || !(isDigit(c) || (sign && !text().contains(c))))
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumericEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A mouse click places the cursor itself, and a closing popup hands the focus back, so only
    // other reasons, such as Tab, select the whole text.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void NumericEdit::focusOutEvent(QFocusEvent* event)
{
    // A context menu takes the focus only while it is open.
    if (event->reason() != Qt::PopupFocusReason)
        setValue(m_toValue(text()));
    QLineEdit::focusOutEvent(event);
}

void NumericEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the selection on systems that have one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()
        && rect().contains(event->position().toPoint())) {
        // Returning here skips the base class, which would paste the selection unfiltered.
        pasteFrom(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void NumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The standard menu, with its paste item going through the filter.
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The paste item is found by the translated text the base class gives it, compared up to any
    // tab that begins a shortcut label.
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text().section(u'\t', 0, 0) == pasteText) {
            // Cutting the item's existing connections keeps the unfiltered base paste from running
            // as well.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
}

void NumericEdit::pasteFrom(QClipboard::Mode mode)
{
    QString pasted = text();
    const QString clip = QGuiApplication::clipboard()->text(mode);
    // The clipboard text goes where an ordinary paste would put it: over the selection, or else at
    // the cursor.
    if (hasSelectedText())
        pasted.replace(selectionStart(), selectionLength(), clip);
    else
        pasted.insert(cursorPosition(), clip);

    QString kept;
    bool plus = false;
    bool minus = false;
    for (const QChar c : pasted) {
        // std::exchange returns the flag's old value, so only the first plus and the first minus
        // are kept: pasting "a-1-2+3" into an empty edit keeps "-12+3", and the owner's conversion
        // decides its value.
        if (isDigit(c) || (c == u'+' && !std::exchange(plus, true)) || (c == u'-' && !std::exchange(minus, true)))
            kept += c;
    }
    setValue(m_toValue(kept));
}
