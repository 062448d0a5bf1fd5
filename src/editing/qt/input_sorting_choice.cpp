#include "editing/qt/input_sorting_choice.h"

#include <QCheckBox>

#include "app/qt/app_context.h"
#include "app/qt/main_window.h"

namespace ms {

InputSortingChoice::InputSortingChoice(MainWindow& window)
    : QObject(&window) {
    if (auto* box = window.control<QCheckBox>("选择框3")) {
        connect(box, &QCheckBox::clicked, this,
                [](bool checked) { appContext().settings().setInputSorting(checked); });
    }
}

}  // namespace ms
