#pragma once
// Points the program at a temporary base folder (MIRSCRIPT_HOME, jbpz.ini, data files) so no
// widget test reads or writes a real home, lets several editors run at once ("sfdg" = 2), and
// makes every message box answer from the scripted queue instead of blocking.
#include <QTemporaryDir>

namespace ms::test {

void useTestHome(const QTemporaryDir& home);

}  // namespace ms::test
