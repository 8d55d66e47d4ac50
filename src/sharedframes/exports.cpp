// The C interface: the three descriptors and the three key constants. No exception leaves
// the library; failures become return codes and error texts.

#include "sharedframes/frame_client.h"
#include "sharedframes/frame_server.h"
#include "sharedframes/process_identity.h"
#include "sharedframes/server_description.h"
#include "sharedframes/server_listing.h"

#include <tavorin/shared_frames.h>

#include <exception>
#include <string>

using namespace tavorin::sharedframes;

struct TsfServer {
    std::unique_ptr<FrameServer> server;
};

struct TsfClient {
    std::unique_ptr<FrameClient> client;
};

namespace {

void setError(char* error, std::size_t errorSize, const std::string& text) {
    if (error != nullptr && errorSize > 0) {
        copyText(text, error, errorSize);
    }
}

std::string exceptionText(const char* operation) {
    try {
        throw;
    } catch (const std::exception& exception) {
        return std::string(operation) + " failed: " + exception.what();
    } catch (...) {
        return std::string(operation) + " failed";
    }
}

TsfServer* serverCreate(const char* name, const char* appName, char* error,
                        std::size_t errorSize) {
    try {
        if (name == nullptr) {
            setError(error, errorSize, "a server needs a name");
            return nullptr;
        }
        std::string text;
        auto server = FrameServer::create(name, appName != nullptr ? appName : processName(),
                                          text);
        if (!server) {
            setError(error, errorSize, text);
            return nullptr;
        }
        return new TsfServer{std::move(server)};
    } catch (...) {
        setError(error, errorSize, exceptionText("creating a server"));
        return nullptr;
    }
}

int serverPublish(TsfServer* server, const void* bgra, std::uint32_t width, std::uint32_t height,
                  std::uint32_t stride, char* error, std::size_t errorSize) {
    if (server == nullptr) {
        setError(error, errorSize, "no server");
        return TSF_ERROR;
    }
    try {
        std::string text;
        if (server->server->publish(bgra, width, height, stride, text)) {
            return TSF_OK;
        }
        setError(error, errorSize, text);
    } catch (...) {
        setError(error, errorSize, exceptionText("publishing"));
    }
    return TSF_ERROR;
}

int serverSetName(TsfServer* server, const char* name, char* error, std::size_t errorSize) {
    if (server == nullptr || name == nullptr) {
        setError(error, errorSize, "no server or no name");
        return TSF_ERROR;
    }
    try {
        server->server->rename(name);
        return TSF_OK;
    } catch (...) {
        setError(error, errorSize, exceptionText("renaming"));
        return TSF_ERROR;
    }
}

void serverName(const TsfServer* server, char* out, std::size_t outSize) {
    try {
        setError(out, outSize, server != nullptr ? server->server->name() : std::string());
    } catch (...) {
        setError(out, outSize, std::string());
    }
}

int serverClientCount(TsfServer* server) {
    return server != nullptr ? server->server->clientCount() : 0;
}

void serverDescription(const TsfServer* server, TsfServerDescription* out) {
    if (out == nullptr) {
        return;
    }
    *out = TsfServerDescription{};
    try {
        if (server != nullptr) {
            *out = server->server->description();
        }
    } catch (...) {
    }
}

void serverStop(TsfServer* server) {
    delete server;
}

TsfClient* clientCreate(const TsfServerDescription* description, TsfNewFrameCallback callback,
                        void* context, char* error, std::size_t errorSize) {
    try {
        const char* uuid =
            description != nullptr ? descriptionValue(*description, kUuidKey) : nullptr;
        if (uuid == nullptr) {
            setError(error, errorSize, "the description names no server id");
            return nullptr;
        }
        std::string text;
        auto client = FrameClient::attach(uuid, callback, context, text);
        if (!client) {
            setError(error, errorSize, text);
            return nullptr;
        }
        return new TsfClient{std::move(client)};
    } catch (...) {
        setError(error, errorSize, exceptionText("attaching a client"));
        return nullptr;
    }
}

int clientReadFrame(TsfClient* client, TsfFrame* frame, char* error, std::size_t errorSize) {
    if (client == nullptr || frame == nullptr) {
        setError(error, errorSize, "no client or no frame");
        return TSF_ERROR;
    }
    try {
        std::string text;
        const int status = client->client->readFrame(*frame, text);
        if (status == TSF_ERROR) {
            setError(error, errorSize, text);
        }
        return status;
    } catch (...) {
        setError(error, errorSize, exceptionText("reading a frame"));
        return TSF_ERROR;
    }
}

int clientIsServerAlive(TsfClient* client) {
    return client != nullptr && client->client->isServerAlive() ? 1 : 0;
}

void clientStop(TsfClient* client) {
    delete client;
}

int directoryListServers(TsfServerDescription* out, int capacity, char* error,
                         std::size_t errorSize) {
    try {
        std::vector<TsfServerDescription> servers;
        std::vector<std::string> refused;
        std::string text;
        if (!listServers(servers, refused, text)) {
            setError(error, errorSize, text);
            return TSF_ERROR;
        }
        for (int i = 0; out != nullptr && i < capacity && i < int(servers.size()); ++i) {
            out[i] = servers[std::size_t(i)];
        }
        return int(servers.size());
    } catch (...) {
        setError(error, errorSize, exceptionText("listing servers"));
        return TSF_ERROR;
    }
}

const char* directoryValue(const TsfServerDescription* description, const char* key) {
    return description != nullptr ? descriptionValue(*description, key) : nullptr;
}

}  // namespace

extern "C" {

const TsfServerClass TavorinSharedFramesServer = {
    .abi_version = TSF_ABI_VERSION,
    .struct_size = sizeof(TsfServerClass),
    .create = serverCreate,
    .publish = serverPublish,
    .set_name = serverSetName,
    .name = serverName,
    .client_count = serverClientCount,
    .description = serverDescription,
    .stop = serverStop,
};

const TsfClientClass TavorinSharedFramesClient = {
    .abi_version = TSF_ABI_VERSION,
    .struct_size = sizeof(TsfClientClass),
    .create = clientCreate,
    .read_frame = clientReadFrame,
    .is_server_alive = clientIsServerAlive,
    .stop = clientStop,
};

const TsfServerDirectoryClass TavorinSharedFramesServerDirectory = {
    .abi_version = TSF_ABI_VERSION,
    .struct_size = sizeof(TsfServerDirectoryClass),
    .list_servers = directoryListServers,
    .value = directoryValue,
};

const char* const TavorinSharedFramesServerDescriptionUUIDKey = kUuidKey;
const char* const TavorinSharedFramesServerDescriptionNameKey = kNameKey;
const char* const TavorinSharedFramesServerDescriptionAppNameKey = kAppNameKey;

}  // extern "C"
