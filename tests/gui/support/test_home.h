#pragma once
// Points the program at a temporary base folder (MIRSCRIPT_HOME, jbpz.ini, data files, the
// state folder of the recovery copies and the configuration folder of the window's place) so no widget test
// reads or writes a real home, lets several editors run at once ("sfdg" = 2), and makes every message box
// answer from the scripted queue instead of blocking.
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace ms::test {

void useTestHome(const QTemporaryDir& home);

// Writes bytes as they are to a file of that name in home and returns its path (empty on failure).
QString writeHomeFile(const QTemporaryDir& home, const QString& name, const std::string& bytes);

// The environment for the program started as a second process: this one's, with the base folder
// at `home` and the offscreen platform.
QProcessEnvironment secondProcessEnvironment(const QString& home);

}  // namespace ms::test
