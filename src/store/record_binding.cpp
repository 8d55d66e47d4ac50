#include "store/record_binding.h"

#include "store/project_store.h"
#include "store/record_lookup.h"

namespace tavorin {

namespace {

template <typename Record>
constexpr QList<Record> Project::*kRecords = nullptr;
template <>
constexpr QList<Canvas> Project::*kRecords<Canvas> = &Project::canvases;
template <>
constexpr QList<Mapping> Project::*kRecords<Mapping> = &Project::mappings;
template <>
constexpr QList<Output> Project::*kRecords<Output> = &Project::outputs;

// `after` is `before` with only the fields that `keep` copies from `after` changed.
template <typename Record, typename Keep>
bool differsOnlyIn(const Record& before, const Record& after, Keep keep) {
    Record probe = before;
    keep(probe, after);
    return probe == after;
}

QString actionName(const Canvas& before, const Canvas& after) {
    if (differsOnlyIn(before, after, [](Canvas& c, const Canvas& a) { c.name = a.name; })) {
        return QStringLiteral("Rename Canvas");
    }
    if (differsOnlyIn(before, after, [](Canvas& c, const Canvas& a) {
            c.pixelWidth = a.pixelWidth;
            c.pixelHeight = a.pixelHeight;
        })) {
        return QStringLiteral("Resize Canvas");
    }
    return QStringLiteral("Change Canvas");
}

QString actionName(const Mapping& before, const Mapping& after) {
    if (differsOnlyIn(before, after, [](Mapping& m, const Mapping& a) {
            m.rect.x = a.rect.x;
            m.rect.y = a.rect.y;
        })) {
        return QStringLiteral("Move Mapping");
    }
    if (differsOnlyIn(before, after, [](Mapping& m, const Mapping& a) {
            m.rect.w = a.rect.w;
            m.rect.h = a.rect.h;
        })) {
        return QStringLiteral("Resize Mapping");
    }
    return QStringLiteral("Change Mapping");
}

QString actionName(const Output& before, const Output& after) {
    if (differsOnlyIn(before, after, [](Output& o, const Output& a) {
            o.name = a.name;
            o.displayName = a.displayName;
        })) {
        return QStringLiteral("Rename Output");
    }
    return QStringLiteral("Change Output");
}

template <typename Record>
bool isSwitchOnly(const Record& /*before*/, const Record& /*after*/) {
    return false;
}

bool isSwitchOnly(const Output& before, const Output& after) {
    return differsOnlyIn(before, after, [](Output& o, const Output& a) {
        o.isLive = a.isLive;
        o.isEnabled = a.isEnabled;
    });
}

}  // namespace

template <typename Record>
RecordBinding<Record>::RecordBinding(ProjectStore* store, Record snapshot)
    : store_(store), snapshot_(std::move(snapshot)) {}

template <typename Record>
Record RecordBinding<Record>::get() const {
    if (store_.isNull()) {
        return snapshot_;
    }
    const Record* current = findById(store_->project().*kRecords<Record>, snapshot_.id);
    return current != nullptr ? *current : snapshot_;
}

// A write that only switches an output is not an undo step. Other writes are named after what
// they change and merge while the same kind of change of the same record goes on (typing
// into one field, stepping one value).
template <typename Record>
void RecordBinding<Record>::set(const Record& value) const {
    if (store_.isNull()) {
        return;
    }
    const qsizetype index = indexOfId(store_->project().*kRecords<Record>, snapshot_.id);
    if (index < 0) {
        return;
    }
    const auto replace = [index, &value](Project& next) { (next.*kRecords<Record>)[index] = value; };
    const Record& current = (store_->project().*kRecords<Record>)[index];
    if (isSwitchOnly(current, value)) {
        store_->switchOutputs(replace);
        return;
    }
    const QString name = actionName(current, value);
    store_->edit(name, replace, snapshot_.id.toString() + u'/' + name);
}

template class RecordBinding<Canvas>;
template class RecordBinding<Mapping>;
template class RecordBinding<Output>;

}  // namespace tavorin
