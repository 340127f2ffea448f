// What the interpreter process sends is outside input: frames off its pipe, the
// text of its standard output split into side-channel requests, each request
// parsed and answered. Whatever the bytes, none of it may crash or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "riplib/kit/gsbridge/GsChannel.h"
#include "riplib/kit/gsbridge/GsOutputRouter.h"
#include "riplib/kit/gsbridge/GsRequest.h"

namespace {
const char kToken[] = "0123456789abcdef0123456789abcdef";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gsbridge::GsOutputRouter router(
        [](std::string_view) {},
        [](std::string_view line) {
            gsbridge::GsRequest request;
            if (gsbridge::ParseRequest(line, kToken, request) == gsbridge::GsRequestParse::Ok) {
                gsbridge::GsReply reply;
                reply.results = request.operands;
                gsbridge::FormatReply(reply);
            }
        });
    gsbridge::GsFrameReader reader(1 << 16);
    // The bytes arrive in pieces of uneven size, as reads of a pipe give them.
    size_t pos = 0;
    size_t piece = 1;
    while (pos < size) {
        const size_t n = std::min(piece, size - pos);
        reader.Append(reinterpret_cast<const char*>(data) + pos, n);
        pos += n;
        piece = piece * 3 % 61 + 1;
        gsbridge::GsFrame frame;
        gsbridge::GsFrameReader::Status status;
        while ((status = reader.Next(frame)) == gsbridge::GsFrameReader::Status::Frame) {
            if (frame.type == gsbridge::GsFrameType::Stdout) router.Write(frame.payload);
            int32_t value;
            gsbridge::DecodeInt(frame.payload, value);
        }
        if (status == gsbridge::GsFrameReader::Status::Broken) break;
    }
    router.Flush();
    router.TakeErrorReport();
    return 0;
}
