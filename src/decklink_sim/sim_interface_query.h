#pragma once

#include <tavorin/sdi_driver.h>

namespace tavorin::sim {

// QueryInterface of an object that offers one interface, `own`, besides ISdiUnknown.
template <typename Interface>
sdi::SdiResult querySingleInterface(Interface* self, sdi::SdiInterfaceId own,
                                    sdi::SdiInterfaceId id, void** object) {
    if (object == nullptr) {
        return sdi::kSdiPointer;
    }
    if (id == own || id == sdi::kSdiIidUnknown) {
        *object = self;
        self->AddRef();
        return sdi::kSdiOk;
    }
    *object = nullptr;
    return sdi::kSdiNoInterface;
}

}  // namespace tavorin::sim
