#pragma once
// The dual-resolution device on the kit's band device and raster engine (no
// interpreter), with a host that records the qbxras and qvras callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/devices/dualres.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_device.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/PageDeviceHost.h"
#include "tests/support/RasterCallbackHost.h"

namespace dualres_test {

// A page of `width` x `height` points through dualres on the kit's band device.
class DualresFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Host::current() = &host;
        host.on_output_name = [this](int, void* record) {
            records.push_back(*static_cast<const dualres_page_record*>(record));
            return 0;
        };
        // The device alone: the tests stand in for its plate and mark filters where they need them.
        dualres_hooks = dualres_default_hooks;
        dualres_hooks.install_preflight = nullptr;
        dualres_hooks.install_platedv = nullptr;
        dualres_hooks.markdv = nullptr;
        dualres_hooks.aliasdv = nullptr;
        kelv_callbacks(kelv_test::Host::Out, kelv_test::Host::Err, kelv_test::Host::Status, nullptr,
                       kelv_test::Host::Progress);
    }
    void TearDown() override {
        page_device.Close();
        dualres_hooks = dualres_default_hooks;
        Host::current() = nullptr;
    }
    void UseQbxras() {
        kelv_set_raster_callbacks(Host::Open, Host::Close, Host::Geometry, Host::LwPalette, Host::Compression,
                                  Host::WriteLine, nullptr, Host::OutputName, Host::Names);
    }
    void UseQvras() {
        kelv_set_qvras_callbacks(Host::BeginPage, Host::NewStream, Host::WriteBand, Host::CloseStream, Host::WritePage,
                                 nullptr, nullptr);
    }
    dualres_state* Open(const std::string& options) {
        kit_device* device = dualres_open(options.c_str(), nullptr);
        return device != nullptr ? static_cast<dualres_state*>(device->priv) : nullptr;
    }
    // Starts a page; its paint goes down the recording chain until EndPage.
    void BeginPage(double width_pt, double height_pt) {
        kit_job_page job;
        job.width_pt = width_pt;
        job.height_pt = height_pt;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black"};
        ASSERT_EQ(kit_band_page_begin(job, nullptr), 0);
        *kit_current_gstate() = kit_gstate{};
        kit_current_gstate()->ctm = {1, 0, 0, 1, 0, 0};
    }
    int EndPage() { return kit_band_page_end(); }
    // A rectangle in device pixels filled with C, M, Y, K ink bytes.
    static void Fill(kit_box box, const uint8_t (&ink)[4]) {
        kit_gstate* gs = kit_current_gstate();
        gs->colour = kit_colour{};
        gs->colour.space = KIT_CS_CMYK;
        for (int i = 0; i < 4; ++i) gs->colour.cmyk[i] = uint16_t((255 - ink[i]) * 257);
        kit_call(&device_procs::color, kit_current_chain(), 0);
        kit_path* path = kit_path_rect(&box);
        kit_call(&device_procs::path, kit_current_chain(), path, 0);
        kit_destroy(&path->header);
        kit_call(&device_procs::fill, kit_current_chain(), 0);
    }

    using Host = tess_test::RasterCallbackHost;
    kelv_test::Library lib;
    Host host;
    std::vector<dualres_page_record> records;  // of the output-name calls
    // The band device's services and the current chain.
    tess_test::PageDeviceHost page_device;
    kit_chain& chain = page_device.chain;
};

}  // namespace dualres_test
