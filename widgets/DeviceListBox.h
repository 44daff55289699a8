// SPDX-License-Identifier: MIT
#pragma once

#include <QListWidget>

// A single-selection list whose selection the user can move to another entry,
// by mouse or keys, but not clear: a click in the empty area below the
// entries and Ctrl+click or Ctrl+Space on the selected entry change nothing.
// Only the program clears it.
class DeviceListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DeviceListBox(QWidget* parent = nullptr);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};
