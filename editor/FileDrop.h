#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a drop on a text area hands over, and what the editor does with it.
namespace FileDrop {

// One dragged item: a local file, or something that is not a file.
struct DroppedItem {
    bool HasFile = false;
    QString Path;
};

enum class DropOutcome {
    NoFile,    // the first item is no file: "An Error Occurred."
    Directory, // a folder (or a link to one) among the items: nothing is uploaded
    Upload,    // Files are uploaded in the order of the items
};

struct DropPlan {
    DropOutcome Outcome = DropOutcome::NoFile;
    QStringList Files; // links are handed over as themselves
};

// Later items that carry no file are passed over.
DropPlan PlanDrop(const QList<DroppedItem>& items);

} // namespace FileDrop
