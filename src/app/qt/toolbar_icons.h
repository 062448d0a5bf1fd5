#pragma once
// The toolbar's image list, drawn at run time: index 0 到英文, 1 关闭, 2 到中文, 3 整理, 4 帮助,
// 5 保存 (shared by 另存为), 6 新建, 7 打开, 8 撤销, 9 重复, drawn afresh at each size and scale.
// Other indexes give an empty icon.
#include <QIcon>

namespace ms {

QIcon toolbarImage(int index);

}  // namespace ms
