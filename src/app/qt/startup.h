#pragma once
// The start-up sequence of the main process, in its fixed order: instance check (a second
// process hands the files it names to the running one and ends), show the window, become the
// running instance, the editor's look, the engine and its command table, the restored settings,
// the files named on the command line, the highlighting colours, the features, and last the
// recovery copies (this editor's own, and the offer of those left by an editor that ended).
#include <QString>

#include <string>
#include <vector>

namespace ms {

class MainWindow;

// arguments: the command line without the program name, as the native bytes of each argument
// (a file name that is not valid UTF-8 must reach the file unchanged). False when this process
// must end (its files went to the running instance); the window was then never shown.
// settingsNotice, when not empty, is told once the editor listens for a second start, so that a
// start meanwhile hands its files over instead of waiting on the notice.
bool startUp(MainWindow& window, const std::vector<std::string>& arguments,
             const QString& settingsNotice = {});

// Asks, for each save that was overwriting a file in place when the program stopped, whether to
// put the file's old contents back; "no" keeps the file as it is and forgets the copy.
void offerUnfinishedSaves();

}  // namespace ms
