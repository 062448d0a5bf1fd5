#pragma once
// installFeatures: creates every feature controller of the main window, each handed the
// controls and collaborators it works with and parented to one of them, so it lives as long as
// the window. Called once, at the end of start-up.
namespace ms {

class MainWindow;
void installFeatures(MainWindow& window);

}  // namespace ms
