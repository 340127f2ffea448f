#pragma once

namespace print_test {

// While on, the disk is full for ripped raster files just when libtiff writes their directory
// (the header's directory offset, after every strip went through): the failure a full disk
// gives at the end of a page, made in this process alone.
void SetRasterDirectoryWritesFail(bool fail);

}  // namespace print_test
