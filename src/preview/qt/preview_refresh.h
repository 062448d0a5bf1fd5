#pragma once
// refreshPreview: lays the preview's dialog out again from the editor: the text after the locked
// line (AppContext::lockedLine) up to the next label or section marker. Callers call it only
// while "可视化" (选择框1) is ticked, or use refreshPreviewIfTicked. Both do nothing until the
// preview feature is installed, and nothing is laid out while the text is unchanged.
namespace ms {

void refreshPreview();
void refreshPreviewIfTicked();

}  // namespace ms
