/*
 * Shows the program's boxes, or answers them from a script. Each function first logs its text. It
 * then either runs a real application-modal dialog or, while the script is enabled, takes the next
 * queued answer. The script is one function-local static shared by every function, so queued
 * answers are used in call order and stay queued until clear().
 */
#include "common/qt/message_box.h"

#include <QInputDialog>

#include <deque>
#include <utility>

namespace ms {

namespace {
struct ScriptState {
    bool enabled = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::pair<QString, bool>> texts;
    QStringList log;
};
ScriptState& script() {
    static ScriptState s;
    return s;
}
const QString kTitle = QStringLiteral("信息：");

QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton fallback) {
    MessageBoxScript::log(text);
    QMessageBox::StandardButton answer;
    if (MessageBoxScript::enabled()) return MessageBoxScript::takeAnswer(answer) ? answer : fallback;
    QMessageBox box(QMessageBox::Question, kTitle, text, buttons);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

void info(const QString& text) {
    MessageBoxScript::log(text);
    if (MessageBoxScript::enabled()) return;  // an OK box needs no answer
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QMessageBox::StandardButton askYesNoCancel(const QString& text) {
    return ask(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
}

QMessageBox::StandardButton askYesNo(const QString& text) {
    return ask(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

QString askText(const QString& title, const QString& prompt, const QString& def, bool* ok) {
    MessageBoxScript::log(prompt);
    bool accepted = false;
    QString result;
    if (MessageBoxScript::enabled()) {
        // An empty text queue reads as a rejected dialog. A rejected entry returns an empty string
        // even when a text was queued with it.
        if (!MessageBoxScript::takeText(result, accepted)) accepted = false;
        if (!accepted) result.clear();
    } else {
        result = QInputDialog::getText(nullptr, title, prompt, QLineEdit::Normal, def, &accepted);
    }
    if (ok) *ok = accepted;
    return result;
}

void MessageBoxScript::enable() { script().enabled = true; }
void MessageBoxScript::disable() { script().enabled = false; }
bool MessageBoxScript::enabled() { return script().enabled; }
void MessageBoxScript::push(QMessageBox::StandardButton answer) { script().answers.push_back(answer); }
void MessageBoxScript::pushText(const QString& text, bool ok) { script().texts.emplace_back(text, ok); }
// Counts both queues together, so a leftover text answer shows here as much as a leftover button.
int MessageBoxScript::pending() { return static_cast<int>(script().answers.size() + script().texts.size()); }
QStringList MessageBoxScript::shown() { return script().log; }
void MessageBoxScript::clear() {
    script().answers.clear();
    script().texts.clear();
    script().log.clear();
}
// Buttons and texts come from separate queues, so a queued button never answers askText and a
// queued text never answers a yes/no box.
bool MessageBoxScript::takeAnswer(QMessageBox::StandardButton& answer) {
    if (script().answers.empty()) return false;
    answer = script().answers.front();
    script().answers.pop_front();
    return true;
}
bool MessageBoxScript::takeText(QString& text, bool& ok) {
    if (script().texts.empty()) return false;
    text = script().texts.front().first;
    ok = script().texts.front().second;
    script().texts.pop_front();
    return true;
}
void MessageBoxScript::log(const QString& text) { script().log.append(text); }

}  // namespace ms
