#pragma once

#include "model/project.h"
#include "store/validation_issue.h"

#include <QList>
#include <QString>

namespace tavorin {

// How the validation center words an issue: the group it is listed in, and a row title that
// names the record (by its name, or by a short id) with a plain-words detail line.
struct IssuePresentation {
    enum class Group { canvases, sources, mappings, outputs, routes, splits };

    // The groups in the order they are listed.
    static QList<Group> groups();
    static QString groupTitle(Group group);
    static Group groupOf(ValidationIssue::Kind kind);

    static QString title(const ValidationIssue& issue, const Project& project);
    static QString detail(const ValidationIssue& issue, const Project& project);

    // The first six characters of the id's upper-case text.
    static QString shortId(const QUuid& id);
};

}  // namespace tavorin
