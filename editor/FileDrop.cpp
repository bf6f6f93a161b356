#include "editor/FileDrop.h"

#include <QFileInfo>

namespace FileDrop {

DropPlan PlanDrop(const QList<DroppedItem>& items) {
    DropPlan plan;
    if (items.isEmpty() || !items.first().HasFile)
        return plan;
    for (const DroppedItem& item : items) {
        if (!item.HasFile)
            continue;
        // A link is tested by what it points to and uploaded as itself.
        const QFileInfo info(item.Path);
        const QFileInfo target(info.isSymLink() ? info.symLinkTarget() : item.Path);
        if (target.isDir()) {
            plan.Outcome = DropOutcome::Directory;
            plan.Files.clear();
            return plan;
        }
        plan.Files << item.Path;
    }
    plan.Outcome = DropOutcome::Upload;
    return plan;
}

} // namespace FileDrop
