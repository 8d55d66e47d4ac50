#include "io/sharedframes/syphon_discovery.h"

#include "io/sharedframes/syphon_server_directory.h"
#include "model/external_id.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace tavorin {
namespace {

const QString kSeparator = QStringLiteral(" \u00b7 ");

// A text field of a description when it ends within its capacity: the directory is written
// by other processes, and an unterminated field is treated as absent, as the library does.
template <std::size_t capacity>
std::optional<QString> boundedText(const char (&field)[capacity]) {
    const std::size_t length = qstrnlen(field, capacity);
    if (length == capacity) {
        return std::nullopt;
    }
    return QString::fromUtf8(field, qsizetype(length));
}

// The texts of one server description. Each text is looked up under a list of keys: the first
// key with a non-empty value gives it. A text that no key gives falls back to the first entry,
// in the description's own order, whose key contains "name" (ignoring case) and that no other
// text was read from, so that one entry never shows as two texts.
class DescriptionTexts {
public:
    explicit DescriptionTexts(const TsfServerDescription& description) {
        const std::uint32_t count =
            std::min<std::uint32_t>(description.entry_count, TSF_DESCRIPTION_MAX_ENTRIES);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::optional<QString> key = boundedText(description.entries[i].key);
            const std::optional<QString> value = boundedText(description.entries[i].value);
            if (key && value) {
                entries_.append({*key, *value, false});
            }
        }
    }

    // The texts under each list of keys, in the order of the lists.
    QStringList read(const QList<QStringList>& keyLists) {
        QList<std::optional<QString>> texts;
        for (const QStringList& keys : keyLists) {
            texts.append(byKeys(keys));
        }
        QStringList result;
        for (const std::optional<QString>& text : texts) {
            result.append(text ? *text : anyNameEntry());
        }
        return result;
    }

private:
    struct Entry {
        QString key;
        QString value;
        bool isRead;
    };

    std::optional<QString> byKeys(const QStringList& keys) {
        for (const QString& key : keys) {
            for (Entry& entry : entries_) {
                if (entry.key == key && !entry.value.isEmpty()) {
                    entry.isRead = true;
                    return entry.value;
                }
            }
        }
        return std::nullopt;
    }

    QString anyNameEntry() {
        for (Entry& entry : entries_) {
            if (!entry.isRead && entry.key.contains(QLatin1String("name"), Qt::CaseInsensitive)) {
                entry.isRead = true;
                return entry.value;
            }
        }
        return {};
    }

    QList<Entry> entries_;
};

}  // namespace

SyphonDiscovery::SyphonDiscovery(const SyphonLoader& loader) : loader_(loader) {}

QList<DetectedSource> SyphonDiscovery::sources() {
    if (loader_.serverDirectoryClass() == nullptr) {
        return {};
    }
    const Result<QList<SyphonServerInfo>> servers = listSyphonServers(loader_);
    if (!servers.ok()) {
        return {};
    }
    QList<DetectedSource> sources;
    for (const SyphonServerInfo& server : servers.value()) {
        if (std::optional<DetectedSource> source = sourceFor(server.description)) {
            sources.append(*source);
        }
    }
    return sources;
}

QList<DetectedOutput> SyphonDiscovery::outputs(RefreshMode) {
    if (!loader_.isAvailable()) {
        return {};
    }
    return {{
        .id = ExternalId::make(u"syphon", QStringLiteral("local")),
        .name = QStringLiteral("Shared Frames Output (Local)"),
        .type = OutputType::syphonOutput,
        .group = QStringLiteral("Shared Frames"),
        .device = QStringLiteral("Shared Frames"),
    }};
}

std::optional<QString> SyphonDiscovery::missingRuntime() const {
    if (loader_.isAvailable()) {
        return std::nullopt;
    }
    return QStringLiteral("Shared Frames library not loaded");
}

// Listed as "application · server", or whichever of the two the description has.
std::optional<DetectedSource> SyphonDiscovery::sourceFor(
    const TsfServerDescription& description) const {
    const QStringList texts =
        DescriptionTexts(description)
            .read({
                {loader_.serverDescriptionNameKey(), QStringLiteral(TSF_NAME_KEY_SYMBOL),
                 QStringLiteral("name")},
                {loader_.serverDescriptionAppNameKey(), QStringLiteral(TSF_APP_NAME_KEY_SYMBOL),
                 QStringLiteral("appName")},
                {loader_.serverDescriptionUUIDKey(), QStringLiteral(TSF_UUID_KEY_SYMBOL),
                 QStringLiteral("uuid")},
            });
    const QString& serverName = texts[0];
    const QString& appName = texts[1];
    const QString& serverId = texts[2];
    QStringList parts;
    for (const QString& part : {appName, serverName}) {
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    const QString displayName = parts.join(kSeparator);
    if (displayName.isEmpty()) {
        return std::nullopt;
    }
    DetectedSource source{
        .id = ExternalId::make(u"syphon", serverId.isEmpty() ? displayName : serverId),
        .name = displayName,
        .type = SourceType::syphon,
        .provider = SourceProvider{.appName = QStringLiteral("Shared Frames")},
    };
    if (!appName.isEmpty()) {
        source.provider->host = appName;
    }
    return source;
}

bool SyphonDiscovery::isOwnOutput(const DetectedSource& source,
                                  const QList<Output>& ownOutputs) const {
    (void)ownOutputs;
    return source.name.contains(QStringLiteral("Tavorin"), Qt::CaseInsensitive);
}

}  // namespace tavorin
