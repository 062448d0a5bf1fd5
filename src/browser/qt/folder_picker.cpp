/*
 * Opens a modal folder dialog unless a replacement function is installed, which then answers from
 * the caption alone.
 */
#include "browser/qt/folder_picker.h"

#include <QFileDialog>

namespace ms {

namespace {
// One picker per process, built empty on first use.
FolderPickerFunction& replacement() {
    static FolderPickerFunction picker;
    return picker;
}
}  // namespace

void setFolderPicker(FolderPickerFunction picker) { replacement() = std::move(picker); }

QString pickFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
    // An empty function tests false, so the dialog runs.
    if (replacement()) return replacement()(caption);
    return QFileDialog::getExistingDirectory(parent, caption, startFolder, QFileDialog::ShowDirsOnly);
}

}  // namespace ms
