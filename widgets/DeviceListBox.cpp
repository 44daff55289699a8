// SPDX-License-Identifier: MIT
#include "widgets/DeviceListBox.h"

DeviceListBox::DeviceListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags DeviceListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const
{
    // An invalid index means a press below the entries, which would otherwise clear the selection,
    // so nothing is updated.
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // Deselecting or toggling the selected entry would leave none selected.
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return selectionModel()->isSelected(index) ? QItemSelectionModel::NoUpdate
                                                   : QItemSelectionModel::ClearAndSelect;
    // Any other command, such as a plain click or an arrow key onto another entry, moves the
    // selection as usual.
    return command;
}
