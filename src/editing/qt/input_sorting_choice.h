#pragma once
// The check box "是否开启输入排序" (选择框3): each click stores its state as "px" ("1" or "0") in
// section "ml"; start-up restores it. The popup ranks by usage either way. Parented to the box.
#include <QObject>

#include "common/settings.h"

class QCheckBox;

namespace ms {

class InputSortingChoice : public QObject {
    Q_OBJECT
public:
    InputSortingChoice(QCheckBox& box, Settings settings);
};

}  // namespace ms
