/*
 * Checks ProjectChange, which compares two projects list by list. It records added, removed and
 * changed ids plus a reordered flag, and sets details when project-level fields such as the name
 * differ. ProjectStore sends one such change with each projectChanged signal, carrying the
 * revision that commit produced.
 */
#include "store/project_change.h"
#include "store/project_store.h"
#include "store/ready_made_projects.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

// Each edit touches a different list, so each list expects exactly one kind of change. The moved
// rect is changed, the dropped source is removed, the copy with a new id is added, the swap is
// only reordered, and the rename sets details.
TEST(ProjectChange, NamesTheRecordsAddedRemovedAndChanged) {
    const Project before = stressTestProject(2, 2, 2);
    Project after = before;
    after.mappings[0].rect.x = 5;
    after.sources.removeFirst();
    // Copied from an existing canvas but given a fresh id, so it counts as added rather than
    // changed.
    Canvas added = after.canvases[0];
    added.id = QUuid::createUuid();
    after.canvases << added;
    std::swap(after.outputs[0], after.outputs[1]);
    after.name = QStringLiteral("Renamed");

    const ProjectChange change = ProjectChange::between(before, after);
    EXPECT_EQ(change.mappings, (RecordChanges{.changed = {before.mappings[0].id}}));
    EXPECT_EQ(change.sources, (RecordChanges{.removed = {before.sources[0].id}}));
    EXPECT_EQ(change.canvases, (RecordChanges{.added = {added.id}}));
    EXPECT_EQ(change.outputs, (RecordChanges{.reordered = true}));
    EXPECT_TRUE(change.routes.isEmpty());
    EXPECT_TRUE(change.splits.isEmpty());
    EXPECT_TRUE(change.details);
    // Comparing a project with itself gives the default, empty change.
    EXPECT_EQ(ProjectChange::between(before, before), ProjectChange{});
}

// Every commit (an edit, undo, redo, a new project) is one notice, one revision further, and
// undo and redo name what they change back.
TEST(ProjectChange, EveryCommitIsOneNoticeOneRevisionOn) {
    ProjectStore store(stressTestProject(1, 2, 1));
    QSignalSpy notices(&store, &ProjectStore::projectChanged);
    const quint64 first = store.revision();
    const QUuid mappingId = store.project().mappings[0].id;
    const auto moved = [&](Project& next) { next.mappings[0].rect.x += 10; };

    ASSERT_TRUE(store.transact(QStringLiteral("Move"), moved));
    store.undoStack().undo();
    store.undoStack().redo();
    // Replacing the whole project counts as a commit like the others.
    store.setProject(stressTestProject(1, 1, 1));

    ASSERT_EQ(notices.size(), 4);
    for (qsizetype i = 0; i < notices.size(); ++i) {
        // Revisions run from first+1 to first+4, one per notice, in commit order.
        EXPECT_EQ(notices[i][0].value<ProjectChange>().revision, first + quint64(i) + 1);
    }
    const RecordChanges moveOnly{.changed = {mappingId}};
    // Undo and redo report the same changed mapping as the edit itself. The fourth notice, from
    // setProject, is not checked here.
    for (qsizetype i = 0; i < 3; ++i) {
        const ProjectChange change = notices[i][0].value<ProjectChange>();
        EXPECT_EQ(change.mappings, moveOnly) << i;
        EXPECT_TRUE(change.sources.isEmpty() && change.outputs.isEmpty() && change.canvases.isEmpty());
    }
    EXPECT_EQ(store.revision(), first + 4);
}

}  // namespace
}  // namespace tavorin
