#pragma once

#include "model/detected_source.h"
#include "model/project.h"
#include "render/bgra_buffer.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>

class QVBoxLayout;
class QMenu;

namespace tavorin {

class LivePreview;
class CanvasMappingFields;
class ProjectStore;

// The workspace's "Sources" card: the canvas's mappings with their palette colours, the
// add-source and change-source menus, a live preview of one source and the selected
// mappings' X / Y / W / H fields (kept while the selection lasts, so typing survives every
// change of the project).
class CanvasWorkspaceSources : public QFrame {
    Q_OBJECT

public:
    using Frames = std::function<QHash<QUuid, BgraFrame>()>;
    using Detected = std::function<QList<DetectedSource>()>;

    CanvasWorkspaceSources(ProjectStore& store, Frames frames, Detected detected,
                           QWidget* parent = nullptr);

    // `selection` is the editor's, the last one being the one clicked last.
    void display(const QUuid& canvasId, const QList<QUuid>& selection);
    const QUuid& previewingSourceId() const { return previewingSourceId_; }
    // New frames arrived: the open source preview follows them.
    void showNewFrames();
    bool showsMapping(const QUuid& mappingId) const;
    // Shows the new places of edited mappings in their rows, leaving the list as it is; false
    // (and nothing changed) when an edit needs the list made again.
    bool showEditedMappings(const QList<QUuid>& mappingIds);

signals:
    void selectionRequested(const QUuid& mappingId);

private:
    QWidget* header(const Project& project);
    QWidget* mappingRow(const Project& project, const Mapping& mapping, qint64 index);
    QWidget* sourcePreview(const Source& source);
    void showMappingFields(const QList<Mapping>& mappings);
    QMenu* addSourceMenu(QWidget* owner);
    QMenu* changeSourceMenu(QWidget* owner, const QUuid& mappingId);
    void fillAddSourceMenu(QMenu* menu);
    void fillChangeSourceMenu(QMenu* menu, const QUuid& mappingId);
    void addDetectedSection(QMenu* menu, const std::function<void(const DetectedSource&)>& choose);
    void rebuild();
    QFrame* rowOf(const QUuid& mappingId) const;

    ProjectStore& store_;
    Frames frames_;
    Detected detected_;
    QUuid canvasId_;
    QList<QUuid> selection_;
    QUuid previewingSourceId_;
    QVBoxLayout* column_;
    QVBoxLayout* content_;
    QPointer<LivePreview> preview_;
    CanvasMappingFields* mappingFields_ = nullptr;
};

}  // namespace tavorin
