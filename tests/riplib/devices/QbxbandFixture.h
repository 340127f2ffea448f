#pragma once
// The band device on the scripted kit with a host that records its raster callbacks.
#include <string>

#include "riplib/devices/qbxband.h"
#include "riplib/devices/qbxband_hooks.h"
#include "riplib/kit/fake/FakeBandCanvas.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/RasterCallbackHost.h"

namespace qbxband_test {

// A fresh library on the scripted kit with the band machinery and the host.
class BandFixture {
  public:
    kelv_test::Library lib;
    fake_kit::FakeBandCanvas canvas;
    tess_test::RasterCallbackHost host;

    BandFixture() {
        tess_test::RasterCallbackHost::current() = &host;
        qbxband_hooks = qbxband_default_hooks;
        progress_reply() = 0;
        kelv_callbacks(kelv_test::Host::Out, kelv_test::Host::Err, kelv_test::Host::Status, nullptr, Progress);
    }
    // The reply of the host's progress callback.
    static int& progress_reply() {
        static int reply = 0;
        return reply;
    }
    static int Progress(const char* name, int page, int percent) {
        kelv_test::Host::Progress(name, page, percent);
        return progress_reply();
    }
    ~BandFixture() {
        qbxband_hooks = qbxband_default_hooks;
        tess_test::RasterCallbackHost::current() = nullptr;
    }
    void UseQvras() {
        using Host = tess_test::RasterCallbackHost;
        kelv_set_qvras_callbacks(Host::BeginPage, Host::NewStream, Host::WriteBand, Host::CloseStream, Host::WritePage,
                                 nullptr, nullptr);
    }
    void UseQbxras() {
        using Host = tess_test::RasterCallbackHost;
        kelv_set_raster_callbacks(Host::Open, Host::Close, Host::Geometry, nullptr, Host::Compression, Host::WriteLine,
                                  Host::EndPlate, nullptr, Host::Names);
    }
    qbxband_record* Open(const std::string& options) {
        int error = 0;
        kit_device* device = qbxband_open(options.c_str(), &error);
        return device != nullptr ? static_cast<qbxband_record*>(device->priv) : nullptr;
    }
};

}  // namespace qbxband_test
