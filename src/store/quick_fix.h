#pragma once

#include "model/project.h"
#include "store/record_lookup.h"
#include "store/validation_issue.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace tavorin {

class ProjectStore;

// One item of a fix that asks for a choice: an output a canvas can be routed to.
struct QuickFixChoice {
    QUuid outputId;
    QString label;
    bool operator==(const QuickFixChoice&) const = default;
};

// One repair the validation center offers for an issue. Its title is the button's text and the
// name of the undo step that applying it makes. Applying acts on the project as it is then: a
// fix whose record has meanwhile disappeared changes nothing.
struct QuickFix {
    enum class Action {
        setCanvasSize,
        setSourceSize,
        switchToBars,
        clearPlaceholder,
        deleteMapping,
        matchSource,
        clampMapping,
        addRoute,
        createOutputAndRoute,
        removeSplit,
        assignFirstOutput,
        removeSegment,
        clampSegment,
        allowOverlap,
        removeRoute,
        setOutputResolution,
        setExpectedResolution,
        fitBlendToOverlap,
    };

    Action action = Action::setCanvasSize;
    QString title;
    ValidationIssue issue;
    // The outputs "Add Route" offers, in output order; empty for every other fix.
    QList<QuickFixChoice> choices;

    bool operator==(const QuickFix&) const = default;

    // Whether the fix is a menu whose item must be chosen first ("Add Route").
    bool needsChoice() const { return action == Action::addRoute; }

    // Changes `project` as the fix does; `choice` is the chosen output of a fix that needs one.
    // Fixes that stand for a store operation (deleting a mapping or a route, adding a route or
    // an output) also set `updatedAt` to `now`, as that operation does. Returns whether the
    // project changed.
    bool applyTo(Project& project, const QUuid& choice = {},
                 const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // applyTo for a fix that needs no choice, finding its mapping through `mappings`, the
    // positions in `project.mappings`: applying the fixes of many mappings costs no search each.
    bool applyUsing(Project& project, const RecordPositions<Mapping>& mappings,
                    const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Applies the fix to the store's project as one undo step named after the fix's title.
    // Returns whether it changed anything.
    bool applyIn(ProjectStore& store, const QUuid& choice = {}) const;

    // The fixes offered for `issue`, in button order, given the project as it is now.
    static QList<QuickFix> offeredFor(const ValidationIssue& issue, const Project& project);

    // The rectangle moved inside a canvas of `canvas` size without shrinking it: a size below 1
    // becomes 1, the position is pulled in to the canvas; a rectangle larger than the canvas
    // ends at the left or top edge and stays out of bounds.
    static PixelRect clampedRect(const PixelRect& rect, const PixelSize& canvas);

private:
    bool apply(Project& project, const QUuid& choice, const RecordPositions<Mapping>& mappings,
               const QDateTime& now) const;
};

}  // namespace tavorin
