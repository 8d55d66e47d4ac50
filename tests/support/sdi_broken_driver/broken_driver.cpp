// Driver libraries that load but fail the bridge in one way each, chosen at build time:
// SDI_BROKEN_NO_ENTRY exports no entry point, SDI_BROKEN_REFUSES_VERSION refuses every
// interface version, SDI_BROKEN_WALK_FAILS makes a driver whose device walk always fails.
#include <tavorin/sdi_driver.h>

using namespace tavorin::sdi;

#if SDI_BROKEN_NO_ENTRY

extern "C" int tavorinNotADriver() {
    return 0;
}

#else

namespace {

class WalkFailsDriver final : public ISdiDriver {
public:
    SdiResult QueryInterface(SdiInterfaceId, void** object) override {
        *object = nullptr;
        return kSdiNoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    SdiResult CreateDeviceIterator(ISdiDeviceIterator** iterator) override {
        *iterator = nullptr;
        return kSdiFail;
    }
    SdiResult GetErrorText(const char** text) override {
        *text = nullptr;
        return kSdiOk;
    }
};

WalkFailsDriver driverObject;

}  // namespace

extern "C" SdiResult TavorinSdiDriverCreate(std::uint32_t, ISdiDriver** driver) {
#if SDI_BROKEN_REFUSES_VERSION
    *driver = nullptr;
    return kSdiNotSupported;
#else
    *driver = &driverObject;
    return kSdiOk;
#endif
}

#endif
