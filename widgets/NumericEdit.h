// SPDX-License-Identifier: MIT
#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QStringView>

#include <cstdint>

// One-line edit for a signed 32-bit integer, right-aligned.
// - Typing accepts only digits, a "+" while the text holds none and a "-"
//   while the text holds none; keys below code 32 pass.
// - Every loss of the focus rewrites the text as the plain decimal of its
//   value, as the owner's conversion reads the text.
// - A paste keeps only the digits and the first "+" and "-" of the resulting
//   text and rewrites it at once.
// - Escape brings back the value last set by the program, a paste or a loss
//   of the focus, and selects it.
// - Getting the focus other than by the mouse selects the whole text.
class NumericEdit : public QLineEdit {
    Q_OBJECT
public:
    // The value of a text: the owner's integer syntax, with its fallback for
    // a text that is no integer.
    using Conversion = int32_t (*)(QStringView text);

    explicit NumericEdit(Conversion toValue, QWidget* parent = nullptr);

    // Shows `value` in plain decimal.
    void setValue(int32_t value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void pasteFrom(QClipboard::Mode mode);

    Conversion m_toValue;
    int32_t m_value = 0;
};
