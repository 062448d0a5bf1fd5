#pragma once
// The program's message boxes: title "信息：", no owner window, application-modal. Tests replace
// the user's answers with MessageBoxScript so no box ever blocks a test; while a script is on,
// boxes are not shown, every text is logged, and an empty queue answers OK / Cancel / not-ok.
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace ms {

void info(const QString& text);
QMessageBox::StandardButton askYesNoCancel(const QString& text);
QMessageBox::StandardButton askYesNo(const QString& text);
QString askText(const QString& title, const QString& prompt, const QString& def, bool* ok);

class MessageBoxScript {
public:
    static void enable();  // from now on boxes answer from the queue and are never shown
    static void disable();
    static bool enabled();
    static void push(QMessageBox::StandardButton answer);
    static void pushText(const QString& text, bool ok = true);
    static int pending();        // answers not used yet
    static QStringList shown();  // texts of the boxes asked or shown, oldest first
    static void clear();         // empties the queue and the log
    // Used by the box functions.
    static bool takeAnswer(QMessageBox::StandardButton& answer);
    static bool takeText(QString& text, bool& ok);
    static void log(const QString& text);
};

}  // namespace ms
