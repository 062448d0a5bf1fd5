/*
 * Sets up a temporary home for the GUI tests. useTestHome points the program's home variable, the
 * XDG state and config folders, the base folder and the shared settings at it, and makes message
 * boxes answer from the scripted queue. writeHomeFile puts a file in that home, and
 * secondProcessEnvironment gives a child process the same base folder.
 */
#include "support/test_home.h"

#include <QFile>

#include "app/qt/app_context.h"
#include "common/qt/message_box.h"

namespace ms::test {

void useTestHome(const QTemporaryDir& home) {
    qputenv("MIRSCRIPT_HOME", home.path().toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    initBaseFolder(home.path().toStdString());
    appContext().settings().setSeveralInstances(true);
    MessageBoxScript::enable();
}

QString writeHomeFile(const QTemporaryDir& home, const QString& name, const std::string& bytes) {
    const QString path = home.filePath(name);
    QFile file(path);
    // The result is an empty QString when the file cannot be opened or fewer bytes are written
    // than given, so callers can test isEmpty().
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return {};
    return path;
}

QProcessEnvironment secondProcessEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIRSCRIPT_HOME"), home);
    // The offscreen platform lets the second process run its widgets without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace ms::test
