#pragma once

#include <QLineEdit>
#include <QToolButton>

namespace LineEdits {

// Clicks a line edit's clear button as the user would (it empties the field
// and reports the change as the user's); false when the field shows none.
inline bool ClickClearButton(QLineEdit* field) {
    for (QToolButton* button : field->findChildren<QToolButton*>()) {
        if (button->isVisibleTo(field)) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace LineEdits
