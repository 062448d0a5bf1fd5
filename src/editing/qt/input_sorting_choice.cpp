#include "editing/qt/input_sorting_choice.h"

#include <QCheckBox>

#include "app/qt/app_context.h"

namespace ms {

InputSortingChoice::InputSortingChoice(QCheckBox& box)
    : QObject(&box) {
    connect(&box, &QCheckBox::clicked, this,
            [](bool checked) { appContext().settings().setInputSorting(checked); });
}

}  // namespace ms
