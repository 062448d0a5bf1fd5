/*
 * Stores each click's state through the Settings copy held by the lambda; setChecked at start-up
 * emits no clicked.
 */
#include "editing/qt/input_sorting_choice.h"

#include <QCheckBox>

namespace ms {

InputSortingChoice::InputSortingChoice(QCheckBox& box, Settings settings)
    : QObject(&box) {
    connect(&box, &QCheckBox::clicked, this,
            [settings = std::move(settings)](bool checked) { settings.setInputSorting(checked); });
}

}  // namespace ms
