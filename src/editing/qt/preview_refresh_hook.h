#pragma once
// The preview's refresh as a hook: features that move the locked line (the line lock of the
// editor's menu, the segment list) call refreshPreviewIfShown(); the preview window installs
// the refresher when it exists. Until then, and after setPreviewRefresher({}), calls do nothing.
#include <functional>

namespace ms {

class MainWindow;

void setPreviewRefresher(std::function<void()> refresher);

// Calls the refresher while the check box "可视化" (选择框1) of window is ticked.
void refreshPreviewIfShown(const MainWindow& window);

}  // namespace ms
