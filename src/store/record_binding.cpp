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

template <typename Record>
void RecordBinding<Record>::set(const Record& value) const {
    if (store_.isNull()) {
        return;
    }
    Project next = store_->project();
    QList<Record>& records = next.*kRecords<Record>;
    const qsizetype index = indexOfId(records, snapshot_.id);
    if (index < 0) {
        return;
    }
    records[index] = value;
    store_->commit(std::move(next));
}

template class RecordBinding<Canvas>;
template class RecordBinding<Mapping>;
template class RecordBinding<Output>;

}  // namespace tavorin
