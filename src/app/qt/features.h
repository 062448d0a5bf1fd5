#pragma once
// installFeatures: creates every feature controller of the main window (each a QObject parented
// to the window). Called once, at the end of start-up.
namespace ms {

class MainWindow;
void installFeatures(MainWindow& window);

}  // namespace ms
