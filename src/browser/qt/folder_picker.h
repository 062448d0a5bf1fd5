#pragma once
// The folder picker of "初始路径": a modal dialog showing the computer's folders under a caption.
// Yields the chosen folder's path, or an empty text when the user cancels. Tests replace the
// dialog with a function so no dialog ever blocks them.
#include <QString>

#include <functional>

class QWidget;

namespace ms {

QString pickFolder(QWidget* parent, const QString& caption, const QString& startFolder);

using FolderPickerFunction = std::function<QString(const QString& caption)>;
// Replaces the dialog until called again with an empty function.
void setFolderPicker(FolderPickerFunction picker);

}  // namespace ms
